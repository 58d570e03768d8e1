// The picture view: holds one picture, places it by the stretch, proportional and
// centre options and paints it; a JPEG may build up row by row while it decodes.
#pragma once

#include <memory>
#include <string>

#include "graphics/picture.h"
#include "ui/controls.h"

namespace slideshow {

// How a picture is placed in the view: stretched to fill it, or keeping its
// proportions; at the top left, or centred.
struct Placement {
    bool proportional = false;
    bool center = false;
};

// Where a picture of w × h goes in a view of cw × ch (stretch on).
RECT PlacePicture(int w, int h, int cw, int ch, Placement placement);

class PictureView : public ui::Control {
public:
    using ui::Control::Control;

    bool Proportional() const { return placement_.proportional; }
    bool Center() const { return placement_.center; }
    bool IncrementalDisplay() const { return incremental_; }
    void SetProportional(bool on);
    void SetCenter(bool on);
    // Takes effect at the next decode.
    void SetIncrementalDisplay(bool on) { incremental_ = on; }

    // Reads the file into a new picture of the kind its extension names and, when
    // that succeeds, replaces the current one. On failure the current picture stays.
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
