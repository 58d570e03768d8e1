// The crafted files that once crashed the program, froze it or made it ask for
// gigabytes (fixtures/crafted, built into the tests): each is loaded and painted as
// the window does, on a true-colour screen and with a screen depth of 8 bits,
// and converted to a BMP file as desktop mode does; each ends in its error message
// or in a picture within the budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "base/dib_row.h"
#include "base/handles.h"
#include "bmp_fixtures.h"
#include "graphics/bmp_file.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture.h"
#include "graphics/pixel_budget.h"
#include "graphics/screen_depth.h"
#include "graphics_seams.h"
#include "graphics/stretch_dib.h"
#include "graphics/wic_codecs.h"
#include "support/canvas.h"
#include "support/test_support.h"

std::vector<std::uint8_t> Crafted_blowup1_bmp_rle8_23168x23168_eop_min();
std::vector<std::uint8_t> Crafted_blowup1_bmp_rle8_fuzz_80bytes();
std::vector<std::uint8_t> Crafted_blowup2_jpeg_65500x65500_header_only_min();
std::vector<std::uint8_t> Crafted_crash1_jpeg_2components_palette_min();
std::vector<std::uint8_t> Crafted_crash2_bmp_rle4_32768x32768_eop_60bytes();
std::vector<std::uint8_t> Crafted_crash3_jpeg_32768x32768_grey_header_only();
std::vector<std::uint8_t> Crafted_hang1_jpeg_32767x32768_fuzz();
std::vector<std::uint8_t> Crafted_hang2_jpeg_4096x4096_2000scans();
std::vector<std::uint8_t> Crafted_hang3_jpeg_arith_progressive_16000x16000_59_empty_scans();
std::vector<std::uint8_t> Crafted_hang4_jpeg_arith_progressive_16000x16000_100_empty_scans();
std::vector<std::uint8_t> Crafted_hang5_jpeg_arith_sequential_65500x65500_3comp_2bytes();
std::vector<std::uint8_t> Crafted_slow1_bmp_rle4_5x67108867_140bytes();
std::vector<std::uint8_t> Crafted_bomb_png_100000x100000_compressed_zeros();
std::vector<std::uint8_t> Crafted_huge_screen_gif_65535x65535_16x16_frame();
std::vector<std::uint8_t> Crafted_cut_tiff_20000x20000_rgb_strips();

namespace {

const std::string kNotValid = "Bitmap image is not valid";
std::string JpegMessage(int code) { return "JPEG error #" + std::to_string(code); }

// How the window fares with a file on one screen depth.
struct InWindow {
    std::string loadError;  // "": it loads
    int scale = 0;          // the scale it decodes at
    std::string drawError;  // "": it draws
    int grey = -1;          // every pixel drawn is this grey (within 3); -1: not checked
};

// What the BMP file conversion makes of it.
struct AsBmpFile {
    std::string error;  // "": a BMP file of these
    std::uint32_t width = 0, height = 0;
    unsigned bitsPerPixel = 0;
};

struct Crafted {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    InWindow trueColour;
    InWindow palette;                              // a screen depth of 8 bits
    AsBmpFile bmp;                                 // the same on either screen here, unless bmp8 says otherwise
    std::optional<AsBmpFile> bmp8 = std::nullopt;  // with a screen depth of 8 bits
};

const InWindow kBitmapNotValid{kNotValid, 0, "", -1};
const AsBmpFile kBmpNotValid{kNotValid, 0, 0, 0};

class CraftedFiles : public graphics_testing::TrueColourTest {
protected:
    void CheckWindow(const std::string& path, const InWindow& expected) {
        std::unique_ptr<graphics::Picture> picture;
        try {
            picture = graphics::LoadPictureFromFile(path, options_);
        } catch (const base::Error& e) {
            EXPECT_EQ(expected.loadError, e.Message());
            return;
        }
        ASSERT_EQ(expected.loadError, "") << "loaded";
        auto* jpeg = dynamic_cast<graphics::JpegPicture*>(picture.get());
        ASSERT_NE(nullptr, jpeg);
        EXPECT_EQ(expected.scale, jpeg->ScaleDenominator());

        testing_support::Canvas canvas(40, 30);
        std::string error;
        try {
            picture->Draw(canvas.Dc(), RECT{0, 0, 40, 30});
        } catch (const base::Error& e) {
            error = e.Message();
        }
        EXPECT_EQ(expected.drawError, error);
        EXPECT_TRUE(jpeg->Decoded());
        // Smoothing may reduce it further for the small target, never less.
        const int scale = jpeg->ScaleDenominator();
        if (options_.drawing.smoothing)
            EXPECT_GE(scale, expected.scale);
        else
            EXPECT_EQ(expected.scale, scale);
        // Within the budget, at the scale it chose.
        const BITMAPINFOHEADER& header = jpeg->GetDib().Info()->bmiHeader;
        EXPECT_TRUE(graphics::FitsPixelBudget(static_cast<std::uint64_t>(header.biWidth),
                                              static_cast<std::uint64_t>(header.biHeight), header.biBitCount));
        EXPECT_EQ((picture->Width() + scale - 1) / scale, header.biWidth);
        if (expected.grey >= 0)
            for (std::uint32_t pixel : canvas.Pixels()) {
                const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
                ASSERT_LE(std::abs(r - expected.grey) + std::abs(g - expected.grey) + std::abs(b - expected.grey), 9)
                    << bmp_fixtures::Hex(pixel);
            }
        // Final: a second paint neither decodes again nor fails again.
        EXPECT_NO_THROW(picture->Draw(canvas.Dc(), RECT{0, 0, 1, 1}));
    }

    void CheckBmpFile(const std::string& path, const AsBmpFile& expected) {
        const std::string bmp = dir_.Path() + "\\conv.bmp";
        std::string error;
        try {
            graphics::ConvertToBmpFile(path, bmp, options_);
        } catch (const base::Error& e) {
            error = e.Message();
        }
        EXPECT_EQ(expected.error, error);
        const DWORD attributes = GetFileAttributesA(bmp.c_str());
        if (!expected.error.empty()) {
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, attributes);
            return;
        }
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
        // The headers only: the file may be large.
        std::vector<std::uint8_t> head(54);
        DWORD got = 0;
        LARGE_INTEGER size{};
        {
            const base::FileHandle file(
                CreateFileA(bmp.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(file);
            ReadFile(file.Get(), head.data(), 54, &got, nullptr);
            GetFileSizeEx(file.Get(), &size);
        }
        ASSERT_EQ(54u, got);
        EXPECT_EQ(expected.width, bmp_fixtures::Get32(head, 18));
        EXPECT_EQ(expected.height, bmp_fixtures::Get32(head, 22));
        EXPECT_EQ(expected.bitsPerPixel, bmp_fixtures::Get16(head, 28));
        EXPECT_EQ(static_cast<std::uint64_t>(size.QuadPart), bmp_fixtures::Get32(head, 2));
        EXPECT_EQ(
            bmp_fixtures::Get32(head, 10) + base::DibRowStride(expected.width, expected.bitsPerPixel) * expected.height,
            static_cast<std::uint64_t>(size.QuadPart));
        DeleteFileA(bmp.c_str());
    }

    testing_support::TempDir dir_;
};

TEST_F(CraftedFiles, EachEndsInItsMessageOrAPictureWithinTheBudget) {
    const Crafted files[] = {
        {"blowup1_bmp_rle8_23168x23168_eop_min.bmp", Crafted_blowup1_bmp_rle8_23168x23168_eop_min, kBitmapNotValid,
         kBitmapNotValid, kBmpNotValid},
        {"blowup1_bmp_rle8_fuzz_80bytes.bmp", Crafted_blowup1_bmp_rle8_fuzz_80bytes, kBitmapNotValid, kBitmapNotValid,
         kBmpNotValid},
        // Nothing but a header: mid-grey all over, at 1/8 in 24 bits, at 1/4 in 8.
        {"blowup2_jpeg_65500x65500_header_only_min.jpg",
         Crafted_blowup2_jpeg_65500x65500_header_only_min,
         {"", 8, "", 128},
         {"", 4, "", 128},
         {"", 16375, 16375, 8}},
        // Two components: nothing quantises them, nothing turns them into colour.
        {"crash1_jpeg_2components_palette_min.jpg",
         Crafted_crash1_jpeg_2components_palette_min,
         {"", 1, JpegMessage(JERR_CONVERSION_NOTIMPL), -1},
         {"", 1, JpegMessage(JERR_CONVERSION_NOTIMPL), -1},
         {JpegMessage(JERR_CONVERSION_NOTIMPL), 0, 0, 0}},
        {"crash2_bmp_rle4_32768x32768_eop_60bytes.bmp", Crafted_crash2_bmp_rle4_32768x32768_eop_60bytes,
         kBitmapNotValid, kBitmapNotValid, kBmpNotValid},
        {"crash3_jpeg_32768x32768_grey_header_only.jpg",
         Crafted_crash3_jpeg_32768x32768_grey_header_only,
         {"", 4, "", 128},
         {"", 2, "", 128},
         {"", 16384, 16384, 8}},
        {"hang1_jpeg_32767x32768_fuzz.jpg",
         Crafted_hang1_jpeg_32767x32768_fuzz,
         {"", 4, "", -1},
         {"", 2, "", -1},
         {"", 16384, 16384, 8}},
        // 2,002 scans: refused after the hundredth.
        {"hang2_jpeg_4096x4096_2000scans.jpg",
         Crafted_hang2_jpeg_4096x4096_2000scans,
         {"", 1, JpegMessage(graphics::kJpegTooManyScans), -1},
         {"", 1, JpegMessage(graphics::kJpegTooManyScans), -1},
         {JpegMessage(graphics::kJpegTooManyScans), 0, 0, 0}},
        // Arithmetic-coded, progressive, 16,000 squared: scans without data, each of which
        // libjpeg's arithmetic decoder runs over every block with zeros. Refused once the
        // scans pass the block limit, long before the scan limit: 59 scans as 100.
        {"hang3_jpeg_arith_progressive_16000x16000_59_empty_scans.jpg",
         Crafted_hang3_jpeg_arith_progressive_16000x16000_59_empty_scans,
         {"", 8, JpegMessage(graphics::kJpegTooManyScans), -1},
         {"", 4, JpegMessage(graphics::kJpegTooManyScans), -1},
         {JpegMessage(graphics::kJpegTooManyScans), 0, 0, 0}},
        {"hang4_jpeg_arith_progressive_16000x16000_100_empty_scans.jpg",
         Crafted_hang4_jpeg_arith_progressive_16000x16000_100_empty_scans,
         {"", 8, JpegMessage(graphics::kJpegTooManyScans), -1},
         {"", 4, JpegMessage(graphics::kJpegTooManyScans), -1},
         {JpegMessage(graphics::kJpegTooManyScans), 0, 0, 0}},
        // Arithmetic-coded, sequential, three components of 65,500 squared and two bytes
        // of data without an end: the rows after the data's end are the last decoded row.
        {"hang5_jpeg_arith_sequential_65500x65500_3comp_2bytes.jpg",
         Crafted_hang5_jpeg_arith_sequential_65500x65500_3comp_2bytes,
         {"", 8, "", -1},
         {"", 4, "", -1},
         {"", 8188, 8188, 24},
         AsBmpFile{"", 16375, 16375, 8}},
        {"slow1_bmp_rle4_5x67108867_140bytes.bmp", Crafted_slow1_bmp_rle4_5x67108867_140bytes, kBitmapNotValid,
         kBitmapNotValid, kBmpNotValid},
    };
    for (const Crafted& c : files) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.AddFile(c.name, c.bytes());
        for (int screenBits : {32, 8}) {
            SCOPED_TRACE(screenBits);
            options_.drawing.screenBits = screenBits;
            CheckWindow(path, screenBits > 8 ? c.trueColour : c.palette);
            CheckBmpFile(path, screenBits > 8 || !c.bmp8 ? c.bmp : *c.bmp8);
        }
        // With smoothing a JPEG is pulled from its file rather than read whole: the same
        // guards hold.
        SCOPED_TRACE("smoothing");
        options_.drawing = {.smoothing = true, .screenBits = 32};
        CheckWindow(path, c.trueColour);
        options_.drawing = {};
        graphics::PixelMemory::FreeKept();
    }
}

// The system's formats (their option on): decoded by the system's codecs, each ends in
// "Bitmap image is not valid" or a picture within the budget, in the window on either
// screen depth and as conv.bmp (24 bits, over black).
TEST_F(CraftedFiles, SystemFormatsEndInTheBitmapMessageOrAPictureWithinTheBudget) {
    struct SystemCrafted {
        const char* name;
        std::function<std::vector<std::uint8_t>()> bytes;
        std::string error;  // "": a picture of these
        int width = 0, height = 0;
        std::uint32_t colour = 0;  // 0xRRGGBB of its top left pixel
    } files[] = {
        // 10^10 pixels claimed: more than four budgets, refused before a pixel is decoded.
        {"bomb_png_100000x100000_compressed_zeros.png", Crafted_bomb_png_100000x100000_compressed_zeros, kNotValid},
        // The first frame is what is shown, whatever the logical screen around it.
        {"huge_screen_gif_65535x65535_16x16_frame.gif", Crafted_huge_screen_gif_65535x65535_16x16_frame, "", 16, 16,
         0xC81E28},
        // 4 x 10^8 pixels: decoded reduced, until the codec finds the data cut.
        {"cut_tiff_20000x20000_rgb_strips.tif", Crafted_cut_tiff_20000x20000_rgb_strips, kNotValid},
    };
    options_.formats = graphics::PictureFormats().WithSystemFormats(true);
    for (const SystemCrafted& c : files) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.AddFile(c.name, c.bytes());
        for (int screenBits : {32, 8}) {
            SCOPED_TRACE(screenBits);
            options_.drawing.screenBits = screenBits;
            std::unique_ptr<graphics::Picture> picture;
            try {
                picture = graphics::LoadPictureFromFile(path, options_);
            } catch (const base::Error& e) {
                EXPECT_EQ(c.error, e.Message());
            }
            if (picture) {
                ASSERT_EQ(c.error, "") << "loaded";
                EXPECT_EQ(picture->Width(), c.width);
                EXPECT_EQ(picture->Height(), c.height);
                testing_support::Canvas canvas(40, 30);
                EXPECT_NO_THROW(picture->Draw(canvas.Dc(), RECT{0, 0, 40, 30}));
                if (screenBits > 8) {
                    EXPECT_EQ(canvas.Pixel(0, 0), testing_support::RgbOf(c.colour));
                }
            }
            CheckBmpFile(path, {c.error, static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height),
                                c.error.empty() ? 24u : 0u});
        }
    }
}

}  // namespace
