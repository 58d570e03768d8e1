// The picture tests' fixture: the options a test loads, draws and converts pictures
// with, a true-colour screen whatever the display (the screen depth a picture is made
// for is its own, given with its load), plain stretching, the system's clock, JPEG
// and BMP alone. A test changes its own copy: an 8-bit screen, smoothing.
#pragma once

#include <gtest/gtest.h>

#include "graphics/picture.h"

namespace graphics_testing {

class TrueColourTest : public testing::Test {
protected:
    graphics::PictureOptions options_;
};

}  // namespace graphics_testing
