// Pictures of the system's formats (PNG, GIF, TIFF, ICO under Wine) read through the
// system's own decoders, and smooth scaling: the scale a JPEG decodes at for its
// target, and the averaging of a reduced picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/wide_path.h"
#include "bmp_fixtures.h"
#include "graphics/bitmap.h"
#include "graphics/bmp_file.h"
#include "graphics/dib_view.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture.h"
#include "graphics/stretch_dib.h"
#include "graphics/wic_codecs.h"
#include "graphics/wic_picture.h"
#include "support/canvas.h"
#include "support/jpeg_encoder.h"
#include "support/system_encoder.h"
#include "support/test_support.h"

namespace {

using testing_support::Canvas;
using testing_support::EncodedFrame;
using testing_support::EncodeWithSystem;
using testing_support::Near;
using testing_support::Rgb;
using testing_support::RgbOf;
using testing_support::SolidFrame;

const std::string kNotValid = "Bitmap image is not valid";

// A pixel of a 24-bit bottom-up DIB.
Rgb DibPixel(const graphics::SystemPicture& bitmap, int x, int y) {
    const graphics::DibView dib = bitmap.GetDib();
    const std::uint64_t stride = base::DibRowStride(static_cast<std::uint64_t>(bitmap.Width()), 24);
    const std::uint8_t* p = dib.bits.data() + (bitmap.Height() - 1 - y) * stride + 3 * static_cast<std::size_t>(x);
    return {p[2], p[1], p[0]};
}

// The options of a load with the system's formats on, the decoders asked on the test's
// thread, as the window thread asks them.
class SystemFormats : public testing::Test {
protected:
    void SetUp() override { options_.formats = graphics::PictureFormats().WithSystemFormats(true); }

    std::unique_ptr<graphics::SystemPicture> Load(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                                  COLORREF background = RGB(0, 0, 0),
                                                  const graphics::PixelBudget& budget = graphics::kPixelBudget) {
        return graphics::LoadSystemPicture(dir_.AddFile(name, bytes), background, {}, budget);
    }

    graphics::PictureOptions options_;
    testing_support::TempDir dir_;
};

// Wine 8 lists ".tif;.tiff" with a semicolon, Windows ".tif,.tiff" with a comma.
TEST_F(SystemFormats, WineDecodesPngGifTiffAndIconsButJpegAndBmpStayOurs) {
    const std::vector<std::string>& known = options_.formats.SystemExtensions();
    std::string listed;
    for (const std::string& ext : known) listed += " " + ext;
    std::printf("  the system's decoders read:%s\n", listed.c_str());
    for (const char* ext : {"png", "gif", "tif", "tiff", "ico", "jxr", "wdp"})
        EXPECT_TRUE(std::binary_search(known.begin(), known.end(), ext)) << ext;
    for (const char* ext : {"jpg", "jpeg", "jpe", "jfif", "bmp", "dib", ""})
        EXPECT_FALSE(std::binary_search(known.begin(), known.end(), ext)) << ext;
}

// The switch decides; the program's own kinds win whatever it says.
TEST_F(SystemFormats, TheKindFollowsTheSwitch) {
    using graphics::PictureKind;
    struct Case {
        const char* name;
        PictureKind off, on;
    } cases[] = {
        {"a.png", PictureKind::None, PictureKind::System},   {"a.GIF", PictureKind::None, PictureKind::System},
        {"a.tiff", PictureKind::None, PictureKind::System},  {"a.Tif", PictureKind::None, PictureKind::System},
        {"a.ico", PictureKind::None, PictureKind::System},   {"a.jpg", PictureKind::Jpeg, PictureKind::Jpeg},
        {"a.bmp", PictureKind::Bitmap, PictureKind::Bitmap}, {"a.jfif", PictureKind::None, PictureKind::None},
        {"a.xyz", PictureKind::None, PictureKind::None},     {"png", PictureKind::None, PictureKind::None},
        {"a.png.txt", PictureKind::None, PictureKind::None},
    };
    const graphics::PictureFormats on = options_.formats, off = on.WithSystemFormats(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(off.KindOf(c.name), c.off);
        EXPECT_EQ(on.KindOf(c.name), c.on);
        // Switched off and on again, the list asked before still counts.
        EXPECT_EQ(off.WithSystemFormats(true).KindOf(c.name), c.on);
    }
    EXPECT_FALSE(off.SystemExtensions().empty());
    EXPECT_TRUE(graphics::PictureFormats().SystemExtensions().empty());  // nothing asked
    EXPECT_EQ(graphics::UnknownExtensionError("a.png").Message(), "Unknown picture file extension (.png)");
    try {
        graphics::LoadPictureFromFile(
            dir_.AddFile("off.png", EncodeWithSystem(GUID_ContainerFormatPng, {SolidFrame(2, 2, 0xFF102030)})),
            {.formats = off});
        ADD_FAILURE() << "a PNG loaded with the system's formats off";
    } catch (const graphics::InvalidPictureError& e) {
        EXPECT_EQ(e.Message(), "Unknown picture file extension (.png)");
    }
}

// Opaque, transparent and half-covered pixels over the window's colour, and over
// black in conv.bmp.
TEST_F(SystemFormats, PngAlphaIsComposedOverTheBackground) {
    EncodedFrame frame{4, 1, {0xFFFF0000, 0x00FFFFFF, 0x800000FF, 0xFF00FF00}, {}};
    const std::vector<std::uint8_t> png = EncodeWithSystem(GUID_ContainerFormatPng, {frame});
    ASSERT_FALSE(png.empty());
    const COLORREF window = RGB(10, 200, 30);
    std::unique_ptr<graphics::Picture> picture =
        graphics::LoadPictureFromFile(dir_.AddFile("a.png", png), options_, window);
    auto* bitmap = dynamic_cast<graphics::SystemPicture*>(picture.get());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->Width(), 4);
    ASSERT_EQ(bitmap->Height(), 1);
    EXPECT_EQ(bitmap->GetDib().Info()->bmiHeader.biBitCount, 24);
    // Half of blue over the window's colour: c * a + under * (255 - a), over 255.
    const std::uint32_t expected[] = {0xFF0000, 0x0AC81E, (5u << 16) | (100u << 8) | 143u, 0x00FF00};
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(Near(DibPixel(*bitmap, x, 0), RgbOf(expected[x]), 2)) << x;

    // The view draws it as it holds it.
    Canvas canvas(4, 1);
    picture->Draw(canvas.Dc(), RECT{0, 0, 4, 1});
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(Near(canvas.Pixel(x, 0), RgbOf(expected[x]), 2)) << x;

    // The wallpaper: over black, 24 bits.
    const std::string bmp = dir_.Path() + "\\conv.bmp";
    graphics::ConvertToBmpFile(dir_.Path() + "\\a.png", bmp, options_);
    const std::vector<std::uint8_t> file = testing_support::ReadFileBytes(bmp);
    ASSERT_GE(file.size(), 54u + 12u);
    EXPECT_EQ(bmp_fixtures::Get32(file, 18), 4u);
    EXPECT_EQ(bmp_fixtures::Get32(file, 22), 1u);
    EXPECT_EQ(bmp_fixtures::Get16(file, 28), 24u);
    EXPECT_EQ(file.size(), 54u + 12u);
    const std::uint32_t overBlack[] = {0xFF0000, 0x000000, 0x000080, 0x00FF00};
    for (int x = 0; x < 4; ++x) {
        const std::uint8_t* p = file.data() + 54 + 3 * x;
        EXPECT_TRUE(Near({p[2], p[1], p[0]}, RgbOf(overBlack[x]), 2)) << x;
    }
}

// An icon file of PNG images (as Windows Vista and later store large icons): the
// header, one directory entry per image, then the images.
std::vector<std::uint8_t> IconOfPngs(const std::vector<EncodedFrame>& images) {
    std::vector<std::uint8_t> file = {0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
    std::vector<std::vector<std::uint8_t>> pngs;
    for (const EncodedFrame& image : images) pngs.push_back(EncodeWithSystem(GUID_ContainerFormatPng, {image}));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto size = static_cast<std::uint32_t>(pngs[i].size());
        // Width, height, no palette, reserved, one plane, 32 bits; the image's size and place.
        file.insert(file.end(), {static_cast<std::uint8_t>(images[i].width),
                                 static_cast<std::uint8_t>(images[i].height), 0, 0, 1, 0, 32, 0});
        for (std::uint32_t value : {size, offset})
            for (int shift : {0, 8, 16, 24}) file.push_back(static_cast<std::uint8_t>(value >> shift));
        offset += size;
    }
    for (const std::vector<std::uint8_t>& png : pngs) file.insert(file.end(), png.begin(), png.end());
    return file;
}

// The first frame of an animation, the first page of a document, the first image of
// an icon.
TEST_F(SystemFormats, TheFirstFrameIsShown) {
    struct Case {
        const char* name;
        GUID container;
        std::vector<EncodedFrame> frames;
    } cases[] = {
        {"two.gif",
         GUID_ContainerFormatGif,
         {{3, 2, std::vector<std::uint32_t>(6, 1), {0xFF000000, 0xFFC81E28}},
          {3, 2, std::vector<std::uint32_t>(6, 0), {0xFF0000FF, 0xFF00FF00}}}},
        {"two.tif", GUID_ContainerFormatTiff, {SolidFrame(3, 2, 0xFFC81E28), SolidFrame(5, 4, 0xFF0000FF)}},
        {"one.png", GUID_ContainerFormatPng, {SolidFrame(3, 2, 0xFFC81E28)}},
        {"two.ico", GUID_ContainerFormatIco, {SolidFrame(3, 2, 0xFFC81E28), SolidFrame(16, 16, 0xFF0000FF)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = IsEqualGUID(c.container, GUID_ContainerFormatIco)
                                                    ? IconOfPngs(c.frames)
                                                    : EncodeWithSystem(c.container, c.frames);
        ASSERT_FALSE(bytes.empty());
        std::unique_ptr<graphics::SystemPicture> bitmap = Load(c.name, bytes);
        ASSERT_EQ(bitmap->Width(), 3);
        ASSERT_EQ(bitmap->Height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_TRUE(Near(DibPixel(*bitmap, x, y), RgbOf(0xC81E28), 1)) << x << "," << y;
    }
}

TEST_F(SystemFormats, TheSizeDecodedKeepsWithinTheBudget) {
    struct Case {
        std::uint32_t width, height;
        graphics::PixelBudget budget;
        std::uint32_t expectedWidth, expectedHeight;  // 0: refused
    } cases[] = {
        {640, 480, {}, 640, 480},
        {13377, 13377, {}, 13377, 13377},  // 512 MiB of 24-bit rows, just
        {20000, 14000, {}, 15989, 11192},  // the bytes bind: 3 bytes a pixel
        {32768, 32768, {}, 13377, 13377},  // four budgets' pixels, just
        {32769, 32768, {}, 0, 0},          // more than four budgets' pixels: refused
        {100000, 100000, {}, 0, 0},
        {200, 100, {1 << 20, 5000}, 100, 50},  // a budget of 5,000 pixels
        {140, 140, {1 << 20, 5000}, 70, 70},
        {400, 100, {1 << 20, 5000}, 0, 0},  // four budgets at most
        {20000, 1, {1 << 20, 5000}, 5000, 1},
        {20001, 1, {1 << 20, 5000}, 0, 0},
        {19999, 1, {1 << 20, 5000}, 5000, 1},
        {1, 19999, {1 << 20, 5000}, 1, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const graphics::FrameSize size = graphics::SystemDecodeSize(c.width, c.height, c.budget);
        EXPECT_EQ(size.width, c.expectedWidth);
        EXPECT_EQ(size.height, c.expectedHeight);
        if (size.width != 0) {
            EXPECT_TRUE(graphics::FitsPixelBudget(size.width, size.height, 24, c.budget));
        }
    }
}

// Over the budget: decoded reduced, the picture's halves where they were; beyond four
// budgets: refused.
TEST_F(SystemFormats, APictureOverTheBudgetIsDecodedReduced) {
    EncodedFrame halves = SolidFrame(200, 100, 0xFFC81E28);
    for (int y = 0; y < 100; ++y) std::fill_n(halves.pixels.begin() + y * 200 + 100, 100, 0xFF1E28C8);
    const std::vector<std::uint8_t> png = EncodeWithSystem(GUID_ContainerFormatPng, {halves});
    std::unique_ptr<graphics::SystemPicture> reduced = Load("big.png", png, RGB(0, 0, 0), {1 << 20, 5000});
    ASSERT_EQ(reduced->Width(), 100);
    ASSERT_EQ(reduced->Height(), 50);
    EXPECT_TRUE(Near(DibPixel(*reduced, 10, 10), RgbOf(0xC81E28), 1));
    EXPECT_TRUE(Near(DibPixel(*reduced, 88, 40), RgbOf(0x1E28C8), 1));
    try {
        Load("big.png", png, RGB(0, 0, 0), {1 << 20, 4999});  // 20,000 pixels are more than 4 x 4,999
        ADD_FAILURE() << "loaded beyond four budgets";
    } catch (const graphics::InvalidPictureError& e) {
        EXPECT_EQ(e.Message(), kNotValid);
    }
}

// Whatever the codec makes of a damaged file, the message is the bitmap's.
TEST_F(SystemFormats, DamagedFilesAreNotValid) {
    const std::vector<std::uint8_t> png = EncodeWithSystem(GUID_ContainerFormatPng, {SolidFrame(64, 64, 0xFF808080)});
    ASSERT_GT(png.size(), 60u);
    std::vector<std::uint8_t> cut(png.begin(), png.begin() + 50);  // in the middle of the pixel data
    // The compressed pixels' stream header broken (the codec does not look at CRCs).
    std::vector<std::uint8_t> badData = png;
    const std::string idat = "IDAT";
    const auto at = std::search(badData.begin(), badData.end(), idat.begin(), idat.end());
    ASSERT_NE(at, badData.end());
    at[4] = 0xFF, at[5] = 0xFF;
    std::vector<std::uint8_t> noSignature = png;
    noSignature[1] = 'X';
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"cut.png", cut},   {"data.png", badData}, {"signature.png", noSignature},
                 {"text.png", text}, {"empty.png", {}},     {"text.gif", text},
                 {"text.tif", text}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            graphics::LoadPictureFromFile(dir_.AddFile(c.name, c.bytes), options_);
            ADD_FAILURE() << "loaded";
        } catch (const graphics::InvalidPictureError& e) {
            EXPECT_EQ(e.Message(), kNotValid);
        }
    }
    EXPECT_THROW(graphics::LoadPictureFromFile(dir_.Path() + "\\missing.png", options_), base::FileOpenError);
}

// ---- smooth scaling ----------------------------------------------------------------

TEST(SmoothScaling, TheScaleChosenForPictureAndTarget) {
    struct Case {
        std::uint64_t width, height, targetWidth, targetHeight;
        int scale;
    } cases[] = {
        {6000, 4000, 480, 320, 8},                                 // 750 x 500 still covers it
        {6000, 4000, 1920, 1080, 2},                               // 1500 x 1000 would not
        {6000, 4000, 3000, 2000, 2},                               // exactly twice
        {6000, 4000, 3001, 2000, 1},                               // not quite twice across
        {6000, 4000, 3000, 2001, 1}, {6000, 4000, 6000, 4000, 1},  // its own size
        {6000, 4000, 9000, 6000, 1},                               // enlarged
        {1000, 1000, 125, 125, 8},                                 // 1/8 covers exactly
        {1000, 1000, 126, 125, 4},   {1001, 1001, 126, 126, 8},    // libjpeg rounds up: 126 x 126 at 1/8
        {16, 16, 2, 2, 8},           {1000, 100, 100, 50, 2},      // the shorter side decides
        {1000, 100, 1, 1, 8},        {1000, 1000, 0, 100, 1},      // nothing to cover
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " into " +
                     std::to_string(c.targetWidth) + "x" + std::to_string(c.targetHeight));
        EXPECT_EQ(graphics::SmoothingScale(c.width, c.height, c.targetWidth, c.targetHeight), c.scale);
    }
}

// Smoothing is the picture's own, given at its load and switched by its view.
class SmoothScalingTest : public testing::Test {};

// A JPEG decodes at the scale its first target wants with smoothing on; a larger
// target, or smoothing switched off, decodes it again with more of its pixels; the
// placement size stays the full one.
TEST_F(SmoothScalingTest, AJpegDecodesAtTheScaleItsTargetWants) {
    const std::vector<std::uint8_t> file = testing_support::SolidJpeg(1600, 1200, RGB(40, 120, 200));
    struct Step {
        bool smoothing;
        RECT dest;
        int scale;
    } steps[] = {
        {true, {0, 0, 200, 150}, 8},   {true, {0, 0, 100, 75}, 8},
        {true, {10, 10, 410, 310}, 4}, {true, {0, 0, 200, 150}, 4},  // a smaller target does not decode again
        {false, {0, 0, 200, 150}, 1},  {true, {0, 0, 100, 75}, 1},   // nor does one with smoothing on again
    };
    std::unique_ptr<graphics::JpegPicture> picture = graphics::JpegPicture::FromBytes(file);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.dest.right - s.dest.left) + (s.smoothing ? " smooth" : " plain"));
        picture->SetSmoothing(s.smoothing);
        Canvas canvas(420, 320);
        picture->Draw(canvas.Dc(), s.dest);
        EXPECT_EQ(picture->ScaleDenominator(), s.scale);
        EXPECT_EQ(picture->Width(), 1600);
        EXPECT_EQ(picture->Height(), 1200);
        EXPECT_TRUE(Near(canvas.Pixel(s.dest.left + 5, s.dest.top + 5), RgbOf(0x2878C8), 3));
    }
    // Off from the start: decoded at full size, as always.
    std::unique_ptr<graphics::JpegPicture> plain = graphics::JpegPicture::FromBytes(file);
    Canvas canvas(200, 150);
    plain->Draw(canvas.Dc(), RECT{0, 0, 200, 150});
    EXPECT_EQ(plain->ScaleDenominator(), 1);
}

// Loaded from its file with smoothing on, a JPEG is pulled, not read whole, and the
// file is shut after the reduced decode: it can be replaced or deleted while shown.
// A larger target opens it again and decodes more of it when it still holds the same
// picture; gone, damaged or another size, the reduced pixels stay, without an error.
TEST_F(SmoothScalingTest, AFileLoadedWithSmoothingIsShutAndOpenedAgainForALargerTarget) {
    const COLORREF blue = RGB(40, 120, 200), orange = RGB(230, 140, 20);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> now;  // the file before the larger draw; empty: deleted
        int scale;                      // after the larger draw
        std::uint32_t colour;           // 0xRRGGBB shown then
    } cases[] = {
        {"unchanged", testing_support::SolidJpeg(1600, 1200, blue), 4, 0x2878C8},
        {"edited, same size", testing_support::SolidJpeg(1600, 1200, orange), 4, 0xE68C14},
        {"another size", testing_support::SolidJpeg(1200, 1600, orange), 8, 0x2878C8},
        {"damaged", std::vector<std::uint8_t>(100, 0x55), 8, 0x2878C8},
        {"deleted", {}, 8, 0x2878C8},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.AddFile("picture.jpg", testing_support::SolidJpeg(1600, 1200, blue));
        std::unique_ptr<graphics::JpegPicture> picture = graphics::JpegPicture::LoadFromFile(path, {.smoothing = true});
        Canvas canvas(420, 320);
        picture->Draw(canvas.Dc(), RECT{0, 0, 200, 150});
        EXPECT_EQ(picture->ScaleDenominator(), 8);

        // Nothing holds the file now.
        ASSERT_TRUE(DeleteFileW(base::WidePath(path).c_str())) << GetLastError();
        if (!c.now.empty()) dir.AddFile("picture.jpg", c.now);

        picture->Draw(canvas.Dc(), RECT{10, 10, 410, 310});
        EXPECT_EQ(picture->ScaleDenominator(), c.scale);
        EXPECT_EQ(picture->Width(), 1600);
        EXPECT_TRUE(Near(canvas.Pixel(20, 20), RgbOf(c.colour), 3));
        // Full size wanted, and a same-size picture there: read again while the file
        // is still kept, never again once it was let go.
        const bool letGo = c.scale == 8;
        DeleteFileW(base::WidePath(path).c_str());
        dir.AddFile("picture.jpg", testing_support::SolidJpeg(1600, 1200, orange));
        picture->SetSmoothing(false);
        picture->Draw(canvas.Dc(), RECT{0, 0, 400, 300});
        EXPECT_EQ(picture->ScaleDenominator(), letGo ? 8 : 1);
        EXPECT_TRUE(Near(canvas.Pixel(20, 20), RgbOf(letGo ? 0x2878C8 : 0xE68C14), 3));
        EXPECT_TRUE(DeleteFileW(base::WidePath(path).c_str())) << GetLastError();
    }
}

// Loaded and not yet drawn (the window minimised while the slideshow goes on), a
// picture holds no file, with smoothing on as off. Off, the file was read whole and
// the first draw shows it whatever became of the file; on, the first draw opens it
// again: the same picture decodes (edited, as it is now), and a file gone or holding
// another size raises the open error once, draws nothing, and later draws nothing again.
TEST_F(SmoothScalingTest, ALoadedPictureHoldsNoFileUntilItsFirstDraw) {
    const COLORREF blue = RGB(40, 120, 200), orange = RGB(230, 140, 20);
    struct Case {
        const char* name;
        bool smoothing;
        std::vector<std::uint8_t> now;  // the file before the first draw; empty: deleted
        bool fails;                     // with the open error
        std::uint32_t colour;           // 0xRRGGBB shown
    } cases[] = {
        {"plain, unchanged", false, testing_support::SolidJpeg(1600, 1200, blue), false, 0x2878C8},
        {"plain, deleted", false, {}, false, 0x2878C8},
        {"smoothing, unchanged", true, testing_support::SolidJpeg(1600, 1200, blue), false, 0x2878C8},
        {"smoothing, edited, same size", true, testing_support::SolidJpeg(1600, 1200, orange), false, 0xE68C14},
        {"smoothing, another size", true, testing_support::SolidJpeg(1200, 1600, blue), true,
         bmp_fixtures::kBackground},
        {"smoothing, deleted", true, {}, true, bmp_fixtures::kBackground},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.AddFile("loaded.jpg", testing_support::SolidJpeg(1600, 1200, blue));
        std::unique_ptr<graphics::JpegPicture> picture =
            graphics::JpegPicture::LoadFromFile(path, {.smoothing = c.smoothing});
        ASSERT_TRUE(DeleteFileW(base::WidePath(path).c_str())) << GetLastError();
        if (!c.now.empty()) dir.AddFile("loaded.jpg", c.now);

        Canvas canvas(420, 320, RgbOf(bmp_fixtures::kBackground));
        try {
            picture->Draw(canvas.Dc(), RECT{0, 0, 200, 150});
            EXPECT_FALSE(c.fails) << "drawn";
        } catch (const base::FileOpenError& e) {
            EXPECT_TRUE(c.fails) << e.Message();
            EXPECT_EQ(e.Message(), "Cannot open file " + path);
        }
        picture->Draw(canvas.Dc(), RECT{0, 0, 200, 150});
        EXPECT_TRUE(picture->Decoded());
        EXPECT_EQ(picture->DecodeFailed(), c.fails);
        EXPECT_EQ(picture->GetDib().Empty(), c.fails);
        EXPECT_TRUE(Near(canvas.Pixel(20, 20), RgbOf(c.colour), 3));
        EXPECT_EQ(picture->Width(), 1600);
        // Decoded or failed, the file is let go.
        if (!c.now.empty()) EXPECT_TRUE(DeleteFileW(base::WidePath(path).c_str())) << GetLastError();
    }
}

// A checker of four colours, one pixel a square, reduced four times: plain stretching
// picks one of the colours for every target pixel, smoothing averages all four.
TEST_F(SmoothScalingTest, AFourColourCheckerIsAveragedOnlyWithSmoothing) {
    constexpr int kSide = 64;
    const std::uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    bmp_fixtures::Image checker{kSide, kSide, {}};
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) checker.pixels.push_back(colours[(y % 2) * 2 + x % 2]);
    struct Case {
        const char* name;
        bmp_fixtures::Format format;
    } formats[] = {{"24-bit", {"24", 40, 24, graphics::kBmpRgb}},
                   {"8-bit", {"8", 40, 8, graphics::kBmpRgb}},
                   {"16-bit", {"16", 40, 16, graphics::kBmpRgb}}};
    for (const Case& f : formats) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<graphics::Bitmap> bitmap =
            graphics::Bitmap::FromBytes(bmp_fixtures::MakeBmp(f.format, checker));
        // Each size twice, and back: the averaged copy a picture keeps follows the target.
        for (bool smoothing : {false, true, false, true}) {
            for (int side : {16, 16, 32, 16}) {
                SCOPED_TRACE(std::string(smoothing ? "smoothing " : "plain ") + std::to_string(side));
                bitmap->SetSmoothing(smoothing);
                const bmp_fixtures::Image shown = bmp_fixtures::Render(*bitmap, side, side, RECT{0, 0, side, side});
                for (std::uint32_t pixel : shown.pixels) {
                    if (smoothing)
                        ASSERT_TRUE(Near(RgbOf(pixel), RgbOf(0x808080), 1));
                    else
                        ASSERT_NE(std::find(std::begin(colours), std::end(colours), pixel), std::end(colours))
                            << bmp_fixtures::Hex(pixel);
                }
            }
        }
    }
    // Enlarged, nothing is averaged: every pixel is one of the four.
    std::unique_ptr<graphics::Bitmap> bitmap = graphics::Bitmap::FromBytes(
        bmp_fixtures::MakeBmp({"24", 40, 24, graphics::kBmpRgb}, checker), {.smoothing = true});
    for (std::uint32_t pixel : bmp_fixtures::Render(*bitmap, 128, 128, RECT{0, 0, 128, 128}).pixels)
        ASSERT_NE(std::find(std::begin(colours), std::end(colours), pixel), std::end(colours))
            << bmp_fixtures::Hex(pixel);
}

// Every turn of a photo's orientation, averaged: a picture of four quadrants of one
// colour each, shown turned at half its size; each target pixel inside a quadrant is
// the quadrant's colour, at the place the turn takes it, whether the target runs along
// the stored rows or down the stored columns.
TEST_F(SmoothScalingTest, EveryTurnIsAveragedWhereItShowsThePicture) {
    constexpr int kStoredWidth = 48, kStoredHeight = 32;
    const std::uint32_t quadrant[4] = {0xC81E28, 0x1EC828, 0x281EC8, 0xE0E0E0};  // top left, top right, ...
    auto colourAt = [&](std::uint64_t column, std::uint64_t row) {
        return quadrant[(row >= kStoredHeight / 2 ? 2 : 0) + (column >= kStoredWidth / 2 ? 1 : 0)];
    };
    bmp_fixtures::Image stored{kStoredWidth, kStoredHeight, {}};
    for (int y = 0; y < kStoredHeight; ++y)
        for (int x = 0; x < kStoredWidth; ++x) stored.pixels.push_back(colourAt(x, y));
    const std::unique_ptr<graphics::Bitmap> bitmap =
        graphics::Bitmap::FromBytes(bmp_fixtures::MakeBmp({"24", 40, 24, graphics::kBmpRgb}, stored));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        graphics::DibView view(bitmap->GetDib());
        view.turn = graphics::TurnOf(orientation);
        const graphics::TurnedSize shown = graphics::ShownSize(view.turn, kStoredWidth, kStoredHeight);
        const int width = static_cast<int>(shown.width / 2), height = static_cast<int>(shown.height / 2);
        Canvas canvas(width, height);
        graphics::StretchDib(canvas.Dc(), RECT{0, 0, width, height}, view, {.smoothing = true});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The shown 2 x 2 pixels under it: all in one quadrant (its sides are even).
                const graphics::StoredPixel first =
                    graphics::StoredPixelOf(view.turn, kStoredWidth, kStoredHeight, 2 * x, 2 * y);
                const graphics::StoredPixel last =
                    graphics::StoredPixelOf(view.turn, kStoredWidth, kStoredHeight, 2 * x + 1, 2 * y + 1);
                ASSERT_EQ(colourAt(first.column, first.row), colourAt(last.column, last.row));
                ASSERT_TRUE(Near(canvas.Pixel(x, y), RgbOf(colourAt(first.column, first.row)), 1)) << x << "," << y;
            }
    }
}

}  // namespace
