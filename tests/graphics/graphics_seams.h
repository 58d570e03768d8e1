// The picture tests' fixture: a true-colour screen while a test runs, whatever the
// display, and after it the depth that was in force and the system's clock again.
#pragma once

#include <gtest/gtest.h>

#include "graphics/picture.h"
#include "graphics/screen_depth.h"

namespace graphics_testing {

class TrueColourTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = graphics::ScreenBitsPerPixel();
        graphics::SetScreenBitsPerPixel(32);
    }
    void TearDown() override {
        graphics::SetScreenBitsPerPixel(saved_);
        graphics::SetTickSource({});
    }

private:
    int saved_ = 0;
};

}  // namespace graphics_testing
