// The picture view: holds one picture, places it by the stretch, proportional and
// centre options and paints it; a JPEG may build up row by row while it decodes.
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
    // Smooth scaling (graphics::SmoothScaling): reduced pictures averaged, large JPEGs
    // decoded at a reduced scale. Off until switched on; repaints at once.
    bool Smoothing() const;
    void SetSmoothing(bool on);

    // Reads the file into a new picture of the kind its extension names and, when
    // that succeeds, replaces the current one. On failure the current picture stays.
    // A picture of the system's formats is composed over the window's colour.
    void LoadFromFile(const std::string& path);
    void SetPicture(std::unique_ptr<graphics::Picture> picture);
    graphics::Picture* Picture() const { return picture_.get(); }

    // The target rectangle of the current picture, in the form's client coordinates.
    RECT DestRect() const;
    void Paint(HDC dc) override;

private:
    std::unique_ptr<graphics::Picture> picture_;
    Placement placement_;
    bool incremental_ = false;
};

}  // namespace slideshow
