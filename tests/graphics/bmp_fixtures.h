// Small BMP files made in code (bmp_maker.h), and a way to see what GDI draws of a
// picture.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/handles.h"
#include "bmp_maker.h"
#include "graphics/picture.h"

namespace bmp_fixtures {

using testing_support::ColoursFor;
using testing_support::Format;
using testing_support::Get16;
using testing_support::Get32;
using testing_support::Image;
using testing_support::MakeBmp;
using testing_support::MakeRleBmp;
using testing_support::PatternImage;
using testing_support::Set16;
using testing_support::Set32;

// Draws the picture into a 32-bit memory bitmap of width × height filled with
// kBackground first, at dest, and returns its pixels as 0xRRGGBB, rows from the top.
constexpr std::uint32_t kBackground = 0xFE01FE;
Image Render(graphics::Picture& picture, int width, int height, const RECT& dest);
// The picture drawn 1:1 into a bitmap of its own size.
Image Render(graphics::Picture& picture);

std::string Hex(std::uint32_t colour);

// A 32-bit top-down DIB section of width × height selected into a memory DC, filled
// with `fill` (0xRRGGBB), to draw into and read back.
class Canvas {
public:
    Canvas(int width, int height, std::uint32_t fill = kBackground);
    HDC Dc() const { return dc_.Get(); }
    // The pixel at x, y as 0xRRGGBB (GDI's pending work flushed first).
    std::uint32_t At(int x, int y) const;
    std::vector<std::uint32_t> Pixels() const;

private:
    int width_, height_;
    base::MemoryDc dc_;
    base::GdiObject<HBITMAP> bitmap_;
    std::optional<base::SelectedObject> drawnOn_;
    std::uint32_t* bits_ = nullptr;
};

}  // namespace bmp_fixtures
