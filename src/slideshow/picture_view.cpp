/*
 * Places a picture in the control and draws it: PlacePicture computes the target rectangle from
 * the picture's size and the placement flags, DestRect moves it to the control's place in its
 * host, and the setters pass smoothing and the clock on to the current picture and repaint only
 * when a flag changes.
 */
#include "slideshow/picture_view.h"

#include <cmath>

#include "graphics/screen_depth.h"
#include "ui/painted_control_host.h"

namespace slideshow {

// Proportional fits one side and shrinks the other to the aspect, refitting if it overflows:
// 400x200 in 300x300 gives 300x150, centred at 0,75; 200x400 in 300x100 gives 50x100. Otherwise,
// or for a zero size, the client area is filled; trunc rounds toward zero.
RECT PlacePicture(int w, int h, int cw, int ch, Placement placement) {
    int W = cw, H = ch;
    if (placement.proportional && w > 0 && h > 0) {
        double a = static_cast<double>(w) / static_cast<double>(h);
        if (w > h) {
            W = cw;
            H = static_cast<int>(std::trunc(cw / a));
            if (H > ch) {
                H = ch;
                W = static_cast<int>(std::trunc(ch * a));
            }
        } else {
            H = ch;
            W = static_cast<int>(std::trunc(ch * a));
            if (W > cw) {
                W = cw;
                H = static_cast<int>(std::trunc(cw / a));
            }
        }
    }
    RECT r{0, 0, W, H};
    if (placement.center) OffsetRect(&r, (cw - W) / 2, (ch - H) / 2);
    return r;
}

void PictureView::SetProportional(bool on) {
    if (on == placement_.proportional) return;
    placement_.proportional = on;
    Invalidate();
}

void PictureView::SetCenter(bool on) {
    if (on == placement_.center) return;
    placement_.center = on;
    Invalidate();
}

graphics::PictureOptions PictureView::ReadOptions() {
    graphics::PictureOptions options;
    // The screen depth is read anew each time the options are read.
    options.drawing.screenBits = graphics::ReadScreenDepth();
    return options;
}

// A picture with transparent parts shows the window's colour through them.
void PictureView::LoadFromFile(const std::string& path) {
    SetPicture(graphics::LoadPictureFromFile(path, options_, Host().BackgroundColor()));
}

void PictureView::SetSmoothing(bool on) {
    if (on == options_.drawing.smoothing) return;
    options_.drawing.smoothing = on;
    // A picture already loaded takes the change at once; a later one gets it in SetPicture.
    if (picture_) picture_->SetSmoothing(on);
    Invalidate();
}

void PictureView::SetSystemFormats(bool on) { options_.formats = options_.formats.WithSystemFormats(on); }

void PictureView::SetTickSource(graphics::TickSource clock) {
    options_.clock = std::move(clock);
    if (picture_) picture_->SetTickSource(options_.clock);
}

void PictureView::SetPicture(std::unique_ptr<graphics::Picture> picture) {
    picture_ = std::move(picture);
    if (picture_) {
        // A new picture takes the current smoothing and clock, whatever it was loaded with.
        picture_->SetSmoothing(options_.drawing.smoothing);
        picture_->SetTickSource(options_.clock);
    }
    Invalidate();
}

RECT PictureView::DestRect() const {
    int w = picture_ ? picture_->Width() : 0;
    int h = picture_ ? picture_->Height() : 0;
    RECT r = PlacePicture(w, h, Width(), Height(), placement_);
    OffsetRect(&r, Left(), Top());
    return r;
}

void PictureView::Paint(HDC dc) {
    if (!picture_) return;
    // Rows decoded so far are shown at once when the option is on at decode time.
    ui::PaintedControlHost& host = Host();
    // The callback is set on each paint from the current flag, so a change reaches the next paint.
    if (incremental_)
        picture_->SetIncrementalRedraw([&host] { host.PaintNow(); });
    else
        picture_->SetIncrementalRedraw(nullptr);
    picture_->Draw(dc, DestRect());
}

}  // namespace slideshow
