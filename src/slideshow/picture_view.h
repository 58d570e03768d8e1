// The picture view: holds one picture, places it by the stretch, proportional and
// centre options and paints it; a JPEG may build up row by row while it decodes. Its
// options, like the view itself, belong to the window thread: a load elsewhere gets a
// copy (Options).
#pragma once

#include <memory>
#include <string>

#include "graphics/picture.h"
#include "ui/painted_controls.h"

namespace slideshow {

// How a picture is placed in the view: stretched to fill it, or keeping its
// proportions; at the top left, or centred.
struct Placement {
    bool proportional = false;
    bool center = false;
};

// Where a picture of w × h goes in a view of cw × ch (stretch on).
RECT PlacePicture(int w, int h, int cw, int ch, Placement placement);

class PictureView : public ui::PaintedControl {
public:
    using ui::PaintedControl::PaintedControl;

    bool Proportional() const { return placement_.proportional; }
    bool Center() const { return placement_.center; }
    bool IncrementalDisplay() const { return incremental_; }
    void SetProportional(bool on);
    void SetCenter(bool on);
    // Takes effect at the next decode.
    void SetIncrementalDisplay(bool on) { incremental_ = on; }
    // Smooth scaling (graphics::DrawOptions::smoothing): reduced pictures averaged,
    // large JPEGs decoded at a reduced scale. Off until switched on; the picture shown
    // takes it too, and repaints at once.
    bool Smoothing() const { return options_.drawing.smoothing; }
    void SetSmoothing(bool on);
    // The system's formats besides JPEG and BMP for the loads from now on (the option
    // "Все форматы изображений"; off until switched on). The first switch on asks the
    // system's decoders, on this thread (graphics::PictureFormats::WithSystemFormats).
    void SetSystemFormats(bool on);
    // The incremental display's clock for the pictures loaded from now on and the one
    // shown (empty: the system's); tests slow it down.
    void SetTickSource(graphics::TickSource clock);
    // What a load of this view's reads and draws with: its formats, its smoothing, the
    // screen depth read when the view was made, and its clock. The walks and the
    // wallpaper take their copies from here, so they list and convert what it shows.
    const graphics::PictureOptions& Options() const { return options_; }

    // Reads the file into a new picture of the kind its extension names (Options) and,
    // when that succeeds, replaces the current one. On failure the current picture
    // stays. A picture of the system's formats is composed over the window's colour.
    void LoadFromFile(const std::string& path);
    // Shows the picture, switched to the view's smoothing and clock.
    void SetPicture(std::unique_ptr<graphics::Picture> picture);
    graphics::Picture* Picture() const { return picture_.get(); }

    // The target rectangle of the current picture, in the form's client coordinates.
    RECT DestRect() const;
    void Paint(HDC dc) override;

private:
    // The options of a new view: JPEG and BMP, no smoothing, the screen's depth now.
    static graphics::PictureOptions ReadOptions();

    std::unique_ptr<graphics::Picture> picture_;
    graphics::PictureOptions options_ = ReadOptions();
    Placement placement_;
    bool incremental_ = false;
};

}  // namespace slideshow
