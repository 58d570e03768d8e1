// Drawing a DIB scaled into a rectangle of a device context.
#pragma once

#include <windows.h>

#include "graphics/dib_view.h"

namespace graphics {

// Draws the whole DIB, turned as its view says, scaled into dest by plain pixel
// stretching: each target pixel takes the pixel of the turned picture under its
// centre, read straight from the stored rows (the turn costs no copy). Only the source pixels under the visible
// part of dest are read, and GDI gets a picture of that part's size, never the
// source: the cost follows the window, not the picture. A picture deeper than a
// screen of 8 bits per pixel or fewer (ScreenBitsPerPixel) is halftoned there by GDI,
// from the sampled pixels. Any dest is taken, however wide or inverted (nothing is
// drawn for an empty one); a DIB that is not well formed draws nothing.
void StretchDib(HDC dc, const RECT& dest, const DibView& dib);

}  // namespace graphics
