// Small BMP files made in code (bmp_maker.h), and a way to see what GDI draws of a
// picture.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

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

// Draws the picture into a canvas (support/canvas.h) of width × height filled with
// kBackground first, at dest, and returns its pixels as 0xRRGGBB, rows from the top.
constexpr std::uint32_t kBackground = 0xFE01FE;
Image Render(graphics::Picture& picture, int width, int height, const RECT& dest);
// The picture drawn 1:1 into a bitmap of its own size.
Image Render(graphics::Picture& picture);

std::string Hex(std::uint32_t colour);

}  // namespace bmp_fixtures
