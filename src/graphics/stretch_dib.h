// Drawing a DIB scaled into a rectangle of a device context.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "graphics/dib_view.h"

namespace graphics {

// How a picture is drawn. A value: whoever draws settles it (the picture view, on the
// window thread, from its options and the screen depth it read) and hands it to each
// picture it loads, which keeps its own copy; nothing else holds it.
struct DrawOptions {
    // Smooth scaling (the option "Сглаживание"), off until switched on. While it is on,
    // StretchDib makes each target pixel the area average of the picture's pixels under
    // it wherever the picture is reduced (enlarging stays plain stretching), and a JPEG
    // at least twice as large as its target both ways decodes at a reduced scale
    // (JpegPicture::Draw). The wallpaper conversion does not look at it.
    bool smoothing = false;
    // The colour depth of the screen the picture is decoded and drawn for
    // (ReadScreenDepth): on a screen of 8 bits per pixel or fewer, a JPEG decodes to a
    // palette picture and a deeper picture is halftoned. A true-colour one unless said.
    int screenBits = 32;
};

// Draws the whole DIB, turned as its view says, scaled into dest by plain pixel
// stretching: each target pixel takes the pixel of the turned picture under its
// centre, read straight from the stored rows (the turn costs no copy); with smooth
// scaling on (options.smoothing), along a direction in which the picture is reduced,
// the exact average of the pixels it covers (each weighted by the part of it
// covered). Only the source pixels under the visible part of dest are read, and GDI
// gets a picture of that part's size, never the source: the cost follows the window,
// not the picture. A picture deeper than a screen of 8 bits per pixel or fewer
// (options.screenBits) is halftoned there by GDI, from the sampled pixels. Any dest is
// taken, however wide or inverted (nothing is drawn for an empty one); a DIB that is
// not well formed draws nothing.
void StretchDib(HDC dc, const RECT& dest, const DibView& dib, const DrawOptions& options);

// What a picture held whole keeps for smooth scaling: the picture averaged to its
// last target size, so that a repaint at that size copies it instead of going over
// every pixel of the picture again. The picture's pixels must not change while it is
// kept (a new picture has its own).
class SmoothedCopy {
public:
    // Draws dib into dest: with smooth scaling on (options.smoothing) and the picture
    // reduced in either direction, from the averaged copy of dest's size (made at the
    // first draw at that size, for targets of at most kMostPixels); otherwise by
    // StretchDib.
    void Draw(HDC dc, const RECT& dest, const DibView& dib, const DrawOptions& options);
    // Makes the averaged copy a draw into dest would make, without drawing (for a
    // picture read ahead on another thread); nothing where that draw makes none.
    void Prepare(const RECT& dest, const DibView& dib, const DrawOptions& options);

    static constexpr long long kMostPixels = 1 << 24;
    // True when a target of width x height (any values a RECT's sides give, negative
    // ones too) has a kept copy: both sides positive and at most kMostPixels pixels
    // together. The sides are never multiplied unless both fit that limit.
    static constexpr bool Keeps(long long width, long long height) {
        return width > 0 && height > 0 && width <= kMostPixels && height <= kMostPixels / width;
    }

private:
    // The copy for dest when a draw there uses one (made now when it is not kept yet).
    bool Make(const RECT& dest, const DibView& dib, const DrawOptions& options);

    long long width_ = 0, height_ = 0;
    std::vector<std::uint8_t> info_;
    std::vector<std::uint8_t> bits_;
};

}  // namespace graphics
