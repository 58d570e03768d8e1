// The picture view on a real form: its options are its own and reach the pictures it
// shows. Smoothing switched on or off reaches the picture shown at once, and every
// picture loaded or given after; its formats decide what it loads; its clock paces the
// pictures that decode at their first draw.
#include "slideshow/picture_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bmp_maker.h"
#include "graphics/bitmap.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture_error.h"
#include "graphics/screen_depth.h"
#include "jpeg_encoder.h"
#include "support/canvas.h"
#include "system_encoder.h"
#include "test_support.h"
#include "ui/form.h"

namespace {

using testing_support::Canvas;
using testing_support::Near;
using testing_support::RgbOf;

constexpr int kSide = 16;  // the view; the checker below is four times as large
const std::uint32_t kColours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

// A checker of the four colours, one pixel a square: plain stretching shows one of
// them at every pixel of a reduced view, smoothing their average.
std::vector<std::uint8_t> Checker() {
    testing_support::Image checker{4 * kSide, 4 * kSide, {}};
    for (int y = 0; y < checker.height; ++y)
        for (int x = 0; x < checker.width; ++x) checker.pixels.push_back(kColours[(y % 2) * 2 + x % 2]);
    return testing_support::MakeBmp({"24", 40, 24, testing_support::kBmpRgb}, checker);
}

class PictureViewTest : public testing::Test {
protected:
    PictureViewTest() {
        form_.CreateHandle(10, 10, 100, 100, "view");
        view_.SetBounds(0, 0, kSide, kSide);
    }
    // The view painted into a canvas of its size.
    std::vector<testing_support::Rgb> Shown() {
        Canvas canvas(kSide, kSide);
        view_.Paint(canvas.Dc());
        std::vector<testing_support::Rgb> pixels;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) pixels.push_back(canvas.Pixel(x, y));
        return pixels;
    }
    // Whether every pixel shown is the checker's average (smoothed), or else one of its
    // colours (plain).
    testing::AssertionResult ShowsSmoothed(bool smoothed) {
        for (const testing_support::Rgb& pixel : Shown()) {
            const bool one = std::any_of(std::begin(kColours), std::end(kColours),
                                         [&](std::uint32_t c) { return pixel == RgbOf(c); });
            if (smoothed ? !Near(pixel, RgbOf(0x808080), 1) : !one)
                return testing::AssertionFailure() << "a pixel " << pixel;
        }
        return testing::AssertionSuccess();
    }

    ui::Form form_;
    slideshow::PictureView view_{form_};
    testing_support::TempDir dir_;
};

TEST_F(PictureViewTest, SmoothingReachesThePictureShownAndEveryOneAfter) {
    const std::string checker = dir_.AddFile("checker.bmp", Checker());
    EXPECT_FALSE(view_.Smoothing());
    view_.LoadFromFile(checker);
    EXPECT_TRUE(ShowsSmoothed(false));

    // Switched on, the picture shown is averaged at its next paint, without a new load.
    view_.SetSmoothing(true);
    EXPECT_TRUE(view_.Smoothing());
    EXPECT_TRUE(view_.Picture()->Drawing().smoothing);
    EXPECT_TRUE(ShowsSmoothed(true));
    // A picture loaded now, and one made elsewhere without smoothing and given to it.
    view_.LoadFromFile(checker);
    EXPECT_TRUE(ShowsSmoothed(true));
    view_.SetPicture(graphics::Bitmap::FromBytes(Checker()));
    EXPECT_TRUE(ShowsSmoothed(true));

    view_.SetSmoothing(false);
    EXPECT_TRUE(ShowsSmoothed(false));
    view_.SetPicture(graphics::Bitmap::FromBytes(Checker(), {.smoothing = true}));
    EXPECT_TRUE(ShowsSmoothed(false));
}

// JPEG and BMP until the system's formats are switched on; the decoders are asked on
// this thread, which runs COM as the window thread does.
TEST_F(PictureViewTest, TheSystemFormatsAreLoadedOnlyWhileTheyAreOn) {
    const std::string png = dir_.AddFile(
        "a.png",
        testing_support::EncodeWithSystem(GUID_ContainerFormatPng, {testing_support::SolidFrame(4, 3, 0xFF102030)}));
    for (bool on : {false, true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        view_.SetPicture(nullptr);
        view_.SetSystemFormats(on);
        EXPECT_EQ(view_.Options().formats.SystemFormats(), on);
        try {
            view_.LoadFromFile(png);
            EXPECT_TRUE(on) << "loaded";
        } catch (const graphics::InvalidPictureError& e) {
            EXPECT_FALSE(on) << e.Message();
            EXPECT_EQ(e.Message(), "Unknown picture file extension (.png)");
        }
        EXPECT_EQ(view_.Picture() != nullptr, on);
        if (on) EXPECT_TRUE(Near(Shown()[0], RgbOf(0x102030), 2));
    }
}

// The screen depth read when the view was made goes with each load; the view's clock
// reaches the JPEG it loads and the one it is given, and is read while it decodes.
TEST_F(PictureViewTest, TheScreenDepthAndTheClockGoWithEachPicture) {
    EXPECT_EQ(view_.Options().drawing.screenBits, graphics::ReadScreenDepth());
    const std::vector<std::uint8_t> jpeg = testing_support::SolidJpeg(64, 480, RGB(40, 120, 200));
    const std::string path = dir_.AddFile("tall.jpg", jpeg);
    int reads = 0;
    view_.SetTickSource([&reads] { return static_cast<DWORD>(1000 * ++reads); });
    view_.LoadFromFile(path);
    EXPECT_EQ(view_.Picture()->Drawing().screenBits, view_.Options().drawing.screenBits);
    Shown();
    EXPECT_GT(reads, 0);

    const int before = reads;
    view_.SetPicture(graphics::JpegPicture::FromBytes(jpeg));
    Shown();
    EXPECT_GT(reads, before);

    // Back to the system's clock: the picture shown no longer reads this one.
    view_.SetTickSource(nullptr);
    const int after = reads;
    view_.SetPicture(graphics::JpegPicture::FromBytes(jpeg));
    Shown();
    EXPECT_EQ(reads, after);
}

}  // namespace
