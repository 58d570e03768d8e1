// Pictures converted to BMP files, as desktop mode makes them: the file's bytes, the
// kinds of picture, and every failure, against the real file system.
#include "base/dib.h"
#include "base/handles.h"
#include "graphics/bmp_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "bmp_fixtures.h"
#include "graphics/bitmap.h"
#include "graphics/dib_view.h"
#include "graphics/jpeg_decoder.h"
#include "graphics/jpeg_picture.h"
#include "graphics/picture_error.h"
#include "graphics/screen_depth.h"
#include "graphics_seams.h"
#include "jpeg_encoder.h"
#include "support/canvas.h"
#include "support/test_support.h"

namespace {

using bmp_fixtures::Get16;
using bmp_fixtures::Get32;
using testing_support::Near;
using testing_support::Rgb;
using Bytes = std::vector<std::uint8_t>;

// The 3 x 2 colour picture and a greyscale one, stored at quality 100.
const Rgb k3x2[2][3] = {{{220, 30, 30}, {30, 200, 40}, {40, 50, 210}},
                        {{230, 220, 40}, {30, 200, 210}, {250, 250, 250}}};
const int kGrey[2][3] = {{10, 70, 130}, {160, 200, 245}};

Bytes Colour3x2() {
    return testing_support::EncodeJpeg(3, 2, 3,
                                       [](int y, unsigned char* row) {
                                           for (int x = 0; x < 3; ++x) {
                                               row[3 * x] = static_cast<unsigned char>(k3x2[y][x].r);
                                               row[3 * x + 1] = static_cast<unsigned char>(k3x2[y][x].g);
                                               row[3 * x + 2] = static_cast<unsigned char>(k3x2[y][x].b);
                                           }
                                       },
                                       {100, false, true, {}});
}

Bytes Grey3x2() {
    return testing_support::EncodeJpeg(3, 2, 1,
                                       [](int y, unsigned char* row) {
                                           for (int x = 0; x < 3; ++x) row[x] = static_cast<unsigned char>(kGrey[y][x]);
                                       },
                                       {100, false, true, {}});
}

// A wide picture whose rows all differ, for the strips of rows a large file is
// written in.
constexpr int kTallWidth = 1001;   // rows of 3003 bytes and 1 byte of padding
constexpr int kTallHeight = 1500;  // more than one strip
Bytes Tall() {
    return testing_support::EncodeJpeg(kTallWidth, kTallHeight, 3,
                                       [](int y, unsigned char* row) {
                                           for (int x = 0; x < kTallWidth; ++x) {
                                               row[3 * x] = static_cast<unsigned char>(y / 8 * 4);
                                               row[3 * x + 1] = static_cast<unsigned char>(x / 8 * 2);
                                               row[3 * x + 2] = 90;
                                           }
                                       },
                                       {95, false, true, {}});
}

class BmpFileTest : public graphics_testing::TrueColourTest {
protected:
    // Converts the picture with the test's options; returns the message of what it
    // threw ("" for nothing).
    std::string Convert(const std::string& picture, const std::string& bmp) const {
        try {
            graphics::ConvertToBmpFile(picture, bmp, options_);
        } catch (const base::Error& e) {
            return e.Message();
        }
        return "";
    }

    // The names in the folder, to see that nothing was left behind.
    std::vector<std::string> Names() const { return testing_support::SortedFolderEntries(dir_.Path()); }

    testing_support::TempDir dir_;
};

// ---- what the file holds ----

// A colour JPEG of 3 x 2 on a true-colour screen: 78 bytes, byte by byte.
TEST_F(BmpFileTest, ColourJpegThreeByTwoIsA78ByteFile) {
    const std::string picture = dir_.AddFile("Картинка.jpg", Colour3x2());
    const std::string bmp = dir_.Path() + "\\conv.bmp";
    ASSERT_EQ("", Convert(picture, bmp));
    const Bytes file = testing_support::ReadFileBytes(bmp);
    ASSERT_EQ(78u, file.size());
    EXPECT_EQ('B', file[0]);
    EXPECT_EQ('M', file[1]);
    EXPECT_EQ(78u, Get32(file, 2));   // file size
    EXPECT_EQ(0u, Get32(file, 6));    // two reserved fields
    EXPECT_EQ(54u, Get32(file, 10));  // pixel data offset
    EXPECT_EQ(40u, Get32(file, 14));  // information header size
    EXPECT_EQ(3u, Get32(file, 18));   // width
    EXPECT_EQ(2u, Get32(file, 22));   // height, positive: bottom-up
    EXPECT_EQ(1u, Get16(file, 26));   // planes
    EXPECT_EQ(24u, Get16(file, 28));  // bits per pixel
    EXPECT_EQ(0u, Get32(file, 30));   // no compression
    EXPECT_EQ(24u, Get32(file, 34));  // size of the pixel data
    EXPECT_EQ(0u, Get32(file, 38));   // pixels per metre
    EXPECT_EQ(0u, Get32(file, 42));
    EXPECT_EQ(0u, Get32(file, 46));  // colours used: no table
    EXPECT_EQ(0u, Get32(file, 50));  // colours important
    for (int fileRow = 0; fileRow < 2; ++fileRow) {
        const int y = 1 - fileRow;  // the bottom row first
        const std::size_t row = 54 + 12 * static_cast<std::size_t>(fileRow);
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t* p = &file[row + 3 * static_cast<std::size_t>(x)];
            EXPECT_TRUE(Near({p[2], p[1], p[0]}, k3x2[y][x], 6)) << "pixel " << x << "," << y;
        }
        for (std::size_t pad = 9; pad < 12; ++pad) EXPECT_EQ(0, file[row + pad]) << "padding of row " << y;
    }
}

// 8-bit files: greyscale pictures on any screen, every picture on a palette screen.
TEST_F(BmpFileTest, GreyscaleAndPaletteScreenJpegsAre8BitWithAtMost236Colours) {
    struct Case {
        const char* name;
        Bytes jpeg;
        int screenBits;
        bool greys;
    };
    const Case cases[] = {
        {"greyscale, true-colour screen", Grey3x2(), 32, true},
        {"greyscale, 8-bit screen", Grey3x2(), 8, true},
        {"colour, 8-bit screen", Colour3x2(), 8, false},
        {"colour, 4-bit screen", Colour3x2(), 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options_.drawing.screenBits = c.screenBits;
        const std::string picture = dir_.AddFile("picture.jpeg", c.jpeg);
        const std::string bmp = dir_.Path() + "\\conv.bmp";
        ASSERT_EQ("", Convert(picture, bmp));
        const Bytes file = testing_support::ReadFileBytes(bmp);
        ASSERT_GE(file.size(), 54u);
        EXPECT_EQ(8u, Get16(file, 28));
        EXPECT_EQ(0u, Get32(file, 30));
        const std::uint32_t colours = Get32(file, 46);
        EXPECT_GT(colours, 0u);
        EXPECT_LE(colours, 236u);
        EXPECT_EQ(54 + 4 * colours, Get32(file, 10));
        EXPECT_EQ(8u, Get32(file, 34));  // two rows of 3 indexes padded to 4
        ASSERT_EQ(54 + 4 * colours + 8, file.size());
        EXPECT_EQ(file.size(), Get32(file, 2));
        for (std::uint32_t i = 0; i < colours; ++i) {
            const std::uint8_t* entry = &file[54 + 4 * i];
            EXPECT_EQ(0, entry[3]);
            if (c.greys) {
                EXPECT_EQ(entry[0], entry[1]) << "entry " << i;
                EXPECT_EQ(entry[0], entry[2]) << "entry " << i;
            }
        }
        const std::size_t pixels = 54 + 4 * colours;
        for (int fileRow = 0; fileRow < 2; ++fileRow) {
            const int y = 1 - fileRow;
            for (int x = 0; x < 3; ++x) {
                const std::uint8_t index =
                    file[pixels + 4 * static_cast<std::size_t>(fileRow) + static_cast<std::size_t>(x)];
                ASSERT_LT(index, colours);
                const std::uint8_t* entry = &file[54 + 4 * std::size_t{index}];
                const Rgb expected = c.greys ? Rgb{kGrey[y][x], kGrey[y][x], kGrey[y][x]} : k3x2[y][x];
                EXPECT_TRUE(Near({entry[2], entry[1], entry[0]}, expected, 12)) << "pixel " << x << "," << y;
            }
            EXPECT_EQ(0, file[pixels + 4 * static_cast<std::size_t>(fileRow) + 3]);
        }
    }
}

// A large picture goes out in strips, each row at its place, bottom row first.
TEST_F(BmpFileTest, LargeJpegRowsLandAtTheirPlaces) {
    const Bytes jpeg = Tall();
    const std::string picture = dir_.AddFile("tall.jpg", jpeg);
    const std::string bmp = dir_.Path() + "\\conv.bmp";
    ASSERT_EQ("", Convert(picture, bmp));
    const Bytes file = testing_support::ReadFileBytes(bmp);
    const std::size_t stride = 3004;
    ASSERT_EQ(54 + stride * kTallHeight, file.size());

    // The same picture decoded by the window, row for row.
    auto window = graphics::JpegPicture::FromBytes(jpeg);
    window->Decode();
    const graphics::DibView dib = window->GetDib();
    ASSERT_EQ(stride * kTallHeight, dib.bits.size());
    for (std::size_t r = 0; r < kTallHeight; ++r) {
        ASSERT_TRUE(std::equal(dib.bits.begin() + static_cast<std::ptrdiff_t>(r * stride),
                               dib.bits.begin() + static_cast<std::ptrdiff_t>(r * stride + 3003),
                               file.begin() + static_cast<std::ptrdiff_t>(54 + r * stride)))
            << "file row " << r;
        ASSERT_EQ(0, file[54 + r * stride + 3003]) << "padding of file row " << r;
    }
}

// A BMP picture is written in its own pixel format, with its masks or colour table.
TEST_F(BmpFileTest, BmpPicturesKeepTheirOwnFormat) {
    const bmp_fixtures::Format formats[] = {
        {"1-bit", 40, 1, BI_RGB},
        {"4-bit", 40, 4, BI_RGB},
        {"4-bit, RLE", 40, 4, BI_RLE4},
        {"8-bit", 40, 8, BI_RGB},
        {"8-bit, short table", 40, 8, BI_RGB, false, {}, 5},
        {"16-bit bit fields", 40, 16, BI_BITFIELDS, false, {0xF800, 0x07E0, 0x001F}},
        {"24-bit", 40, 24, BI_RGB},
        {"24-bit, top-down", 40, 24, BI_RGB, true},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        const bmp_fixtures::Image image = bmp_fixtures::PatternImage(13, 5, bmp_fixtures::ColoursFor(format));
        const Bytes source = bmp_fixtures::MakeBmp(format, image);
        const std::string picture = dir_.AddFile("picture.BMP", source);
        const std::string bmp = dir_.Path() + "\\conv.bmp";
        ASSERT_EQ("", Convert(picture, bmp));
        const Bytes file = testing_support::ReadFileBytes(bmp);

        const auto original = graphics::Bitmap::FromBytes(source);
        EXPECT_EQ(graphics::EncodeBmp(original->GetDib()), file);
        EXPECT_EQ(static_cast<unsigned>(format.bpp), Get16(file, 28));
        EXPECT_EQ(format.compression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB, Get32(file, 30));
        EXPECT_GT(static_cast<std::int32_t>(Get32(file, 22)), 0);  // bottom-up
        const auto again = graphics::Bitmap::FromBytes(file);
        EXPECT_EQ(original->ColorTable().size(), again->ColorTable().size());
        EXPECT_EQ(original->BitMasks(), again->BitMasks());
        EXPECT_EQ(original->GetDib().bits, again->GetDib().bits);
        const bmp_fixtures::Image drawn = bmp_fixtures::Render(*again);
        EXPECT_EQ(image.pixels, drawn.pixels);
    }
}

// A BMP picture larger than one strip of the output goes out strip by strip: the
// same bytes as the whole file encoded at once, padding zero, rows bottom-up.
TEST_F(BmpFileTest, LargeBmpPicturesGoOutInStripsByteForByte) {
    const bmp_fixtures::Format formats[] = {
        {"24-bit, rows padded", 40, 24, BI_RGB},
        {"24-bit, top-down", 40, 24, BI_RGB, true},
        {"8-bit", 40, 8, BI_RGB},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        // 1.3 MB of 24-bit rows, more than one strip.
        const bmp_fixtures::Image image = bmp_fixtures::PatternImage(701, 650, bmp_fixtures::ColoursFor(format));
        const Bytes source = bmp_fixtures::MakeBmp(format, image);
        const std::string picture = dir_.AddFile("large.bmp", source);
        const std::string bmp = dir_.Path() + "\\conv.bmp";
        ASSERT_EQ("", Convert(picture, bmp));
        const Bytes file = testing_support::ReadFileBytes(bmp);
        const Bytes whole = graphics::EncodeBmp(graphics::Bitmap::FromBytes(source)->GetDib());
        ASSERT_EQ(whole.size(), file.size());
        EXPECT_TRUE(file == whole);
    }
}

// ---- reduced to the largest size asked for ----

// Converts with a largest size, for a true-colour screen; the file read back as its
// header's size and its pixels as 0xRRGGBB, rows from the top.
struct Reduced {
    std::string error;
    unsigned bits = 0;
    bmp_fixtures::Image image;
};

Reduced ConvertReduced(const std::string& picture, const std::string& bmp, graphics::PixelSize largest) {
    Reduced out;
    try {
        graphics::ConvertToBmpFile(picture, bmp, {}, largest);
    } catch (const base::Error& e) {
        out.error = e.Message();
        return out;
    }
    const Bytes file = testing_support::ReadFileBytes(bmp);
    out.bits = Get16(file, 28);
    auto bitmap = graphics::Bitmap::FromBytes(file);
    out.image = bmp_fixtures::Render(*bitmap);
    return out;
}

// Every pixel within tolerance of one grey.
::testing::AssertionResult AllGrey(const bmp_fixtures::Image& image, int grey, int tolerance) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.At(x, y);
            if (!Near(testing_support::RgbOf(p), {grey, grey, grey}, tolerance))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << bmp_fixtures::Hex(p);
        }
    return ::testing::AssertionSuccess();
}

// A black and white checker of single pixels, reduced, is an even grey: the reduction
// averages every pixel under each output pixel, it does not pick one of them.
TEST_F(BmpFileTest, ACheckerLargerThanTheLargestSizeIsAveragedToGrey) {
    const auto checker = [](int width, int height) {
        bmp_fixtures::Image image{width, height, {}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) image.pixels.push_back((x + y) % 2 ? 0xFFFFFF : 0x000000);
        return image;
    };
    const Bytes jpegChecker = testing_support::EncodeJpeg(64, 48, 3,
                                                          [](int y, unsigned char* row) {
                                                              for (int x = 0; x < 64; ++x)
                                                                  row[3 * x] = row[3 * x + 1] = row[3 * x + 2] =
                                                                      (x + y) % 2 ? 255 : 0;
                                                          },
                                                          {100, false, true, {}});
    const Bytes greyChecker = testing_support::EncodeJpeg(64, 48, 1,
                                                          [](int y, unsigned char* row) {
                                                              for (int x = 0; x < 64; ++x)
                                                                  row[x] = (x + y) % 2 ? 255 : 0;
                                                          },
                                                          {100, false, true, {}});
    struct Case {
        const char* name;
        std::string picture;
        graphics::PixelSize largest;
        int width, height;
        int tolerance;  // a JPEG's checker is not exactly black and white
    };
    const Case cases[] = {
        {"24-bit BMP, halved",
         dir_.AddFile("a.bmp", bmp_fixtures::MakeBmp({"", 40, 24, BI_RGB}, checker(8, 6))),
         {4, 3},
         4,
         3,
         1},
        {"24-bit BMP, top-down, by 3 and 2",
         dir_.AddFile("b.bmp", bmp_fixtures::MakeBmp({"", 40, 24, BI_RGB, true}, checker(12, 6))),
         {4, 3},
         4,
         3,
         1},
        {"1-bit BMP",
         dir_.AddFile("c.bmp", bmp_fixtures::MakeBmp({"", 40, 1, BI_RGB}, checker(16, 16))),
         {8, 8},
         8,
         8,
         1},
        {"8-bit BMP",
         dir_.AddFile("d.bmp", bmp_fixtures::MakeBmp({"", 40, 8, BI_RGB}, checker(16, 16))),
         {4, 4},
         4,
         4,
         1},
        {"16-bit bit fields",
         dir_.AddFile("e.bmp", bmp_fixtures::MakeBmp({"", 40, 16, BI_BITFIELDS, false, {0xF800, 0x07E0, 0x001F}},
                                                     checker(16, 16))),
         {8, 8},
         8,
         8,
         1},
        {"32-bit",
         dir_.AddFile("f.bmp", bmp_fixtures::MakeBmp({"", 40, 32, BI_RGB}, checker(16, 16))),
         {8, 8},
         8,
         8,
         1},
        {"colour JPEG, decoded at 1/4 first", dir_.AddFile("g.jpg", jpegChecker), {16, 12}, 16, 12, 8},
        {"colour JPEG, decoded at 1/2 first", dir_.AddFile("h.jpg", jpegChecker), {20, 20}, 20, 20, 8},
        {"greyscale JPEG, averaged in 24 bits", dir_.AddFile("i.jpg", greyChecker), {16, 12}, 16, 12, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reduced r = ConvertReduced(c.picture, dir_.Path() + "\\conv.bmp", c.largest);
        ASSERT_EQ("", r.error);
        EXPECT_EQ(24u, r.bits);
        EXPECT_EQ(c.width, r.image.width);
        EXPECT_EQ(c.height, r.image.height);
        EXPECT_TRUE(AllGrey(r.image, 128, c.tolerance));
    }
    EXPECT_EQ((std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp", "conv.bmp", "d.bmp", "e.bmp", "f.bmp", "g.jpg",
                                        "h.jpg", "i.jpg"}),
              Names());
}

// Output pixels that cover parts of source pixels take those parts: across, 3
// pixels into 2 gives (2a + b) / 3 and (b + 2c) / 3; down likewise; only the
// direction that is too large shrinks; the rows stay in their order.
TEST_F(BmpFileTest, PartlyCoveredPixelsCountByTheirShare) {
    const auto image = [](int width, int height, auto colour) {
        bmp_fixtures::Image out{width, height, {}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.pixels.push_back(colour(x, y));
        return out;
    };
    const auto grey = [](std::uint32_t v) { return v << 16 | v << 8 | v; };
    struct Case {
        const char* name;
        bmp_fixtures::Image source;
        graphics::PixelSize largest;
        std::vector<std::uint32_t> expected;  // rows from the top
        int width;
    };
    const Case cases[] = {
        {"3 into 2 across, height already within",
         image(3, 2, [&](int x, int y) { return grey(static_cast<std::uint32_t>(90 * x + y)); }),
         {2, 5},
         {grey(30), grey(150), grey(31), grey(151)},
         2},
        {"3 into 2 down, width already within",
         image(1, 3, [&](int, int y) { return grey(static_cast<std::uint32_t>(90 * y)); }),
         {4, 2},
         {grey(30), grey(150)},
         1},
        {"channels apart: red across, blue down",
         image(3, 3,
               [](int x, int y) {
                   return static_cast<std::uint32_t>(90 * x) << 16 | static_cast<std::uint32_t>(90 * y);
               }),
         {2, 2},
         {0x1E001E, 0x96001E, 0x1E0096, 0x960096},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture = dir_.AddFile("parts.bmp", bmp_fixtures::MakeBmp({"", 40, 24, BI_RGB}, c.source));
        const Reduced r = ConvertReduced(picture, dir_.Path() + "\\conv.bmp", c.largest);
        ASSERT_EQ("", r.error);
        EXPECT_EQ(c.width, r.image.width);
        EXPECT_EQ(c.expected, r.image.pixels);
    }
}

// Pictures no larger than the largest size, and every picture on a palette screen,
// are written exactly as without one.
TEST_F(BmpFileTest, PicturesWithinTheLargestSizeOrOnAPaletteScreenAreWrittenAsAlways) {
    const std::string jpeg = dir_.AddFile("a.jpg", Tall());  // 1001 x 1500
    const std::string bmp = dir_.AddFile(
        "b.bmp",
        bmp_fixtures::MakeBmp({"", 40, 8, BI_RGB}, bmp_fixtures::PatternImage(40, 30, {1, 0xFF0000, 0x00FF00})));
    struct Case {
        const char* name;
        const std::string& picture;
        graphics::PixelSize largest;
        int screenBits;
    };
    const Case cases[] = {
        {"JPEG of exactly the size", jpeg, {1001, 1500}, 32}, {"JPEG within it", jpeg, {1280, 1600}, 32},
        {"JPEG larger, palette screen", jpeg, {100, 100}, 8}, {"BMP of exactly the size", bmp, {40, 30}, 32},
        {"BMP larger, palette screen", bmp, {10, 10}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options_.drawing.screenBits = c.screenBits;
        const std::string plain = dir_.Path() + "\\plain.bmp";
        const std::string limited = dir_.Path() + "\\limited.bmp";
        ASSERT_EQ("", Convert(c.picture, plain));
        graphics::ConvertToBmpFile(c.picture, limited, options_, c.largest);
        EXPECT_TRUE(testing_support::ReadFileBytes(plain) == testing_support::ReadFileBytes(limited));
    }
}

// The file is created anew, replacing what was there.
TEST_F(BmpFileTest, AnExistingFileIsReplaced) {
    const std::string bmp = dir_.AddFile("conv.bmp", Bytes(5000, 0x77));
    const std::string picture = dir_.AddFile("a.jpg", Colour3x2());
    ASSERT_EQ("", Convert(picture, bmp));
    EXPECT_EQ(78u, testing_support::ReadFileBytes(bmp).size());
    EXPECT_EQ((std::vector<std::string>{"a.jpg", "conv.bmp"}), Names());
}

// Pixels held whole (a composed wallpaper's canvas) go out as the same BMP file that
// EncodeBmp makes of them, top-down rows turned bottom-up, the padding zero whatever
// the rows' bytes there; an earlier file is replaced, a target that cannot be created
// raises its message and leaves nothing behind, and a DIB that is not well formed
// writes nothing.
TEST_F(BmpFileTest, PixelsHeldWholeAreWrittenAsEncodeBmpWritesThem) {
    constexpr int kWidth = 5, kHeight = 3;  // rows of 15 bytes and 1 of padding
    Bytes bits(16 * kHeight);
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i % 16 == 15 ? 0xEE : i * 7);
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        const BITMAPINFOHEADER header = base::DibHeader(kWidth, topDown ? -kHeight : kHeight, 24);
        const auto* headerBytes = reinterpret_cast<const std::uint8_t*>(&header);
        graphics::Dib dib{Bytes(headerBytes, headerBytes + sizeof header), bits};
        const std::string bmp = dir_.AddFile("canvas.bmp", Bytes(5000, 0x77));
        graphics::WriteBmpFile(dib, bmp);
        const Bytes written = testing_support::ReadFileBytes(bmp);
        ASSERT_EQ(written.size(), 54u + 16 * kHeight);
        // The rows as a bottom-up file holds them: the top row last.
        for (int row = 0; row < kHeight; ++row) {
            const int stored = topDown ? kHeight - 1 - row : row;
            EXPECT_TRUE(std::equal(written.begin() + 54 + 16 * row, written.begin() + 54 + 16 * row + 15,
                                   bits.begin() + 16 * stored))
                << "file row " << row;
            EXPECT_EQ(written[54 + 16 * row + 15], 0) << "padding of file row " << row;
        }
        EXPECT_EQ(graphics::Bitmap::FromBytes(written)->Height(), kHeight);
        EXPECT_EQ((std::vector<std::string>{"canvas.bmp"}), Names());
        DeleteFileA(bmp.c_str());
    }

    const BITMAPINFOHEADER header = base::DibHeader(kWidth, kHeight, 24);
    const auto* headerBytes = reinterpret_cast<const std::uint8_t*>(&header);
    const graphics::Dib dib{Bytes(headerBytes, headerBytes + sizeof header), bits};
    const std::string folder = dir_.AddDir("canvas.bmp");
    std::string message;
    try {
        graphics::WriteBmpFile(dib, folder);
    } catch (const base::FileCreateError& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, "Cannot create file " + folder);
    const graphics::Dib cut{dib.info, Bytes(bits.begin(), bits.end() - 1)};
    EXPECT_THROW(graphics::WriteBmpFile(cut, dir_.Path() + "\\cut.bmp"), graphics::InvalidPictureError);
    EXPECT_EQ((std::vector<std::string>{"canvas.bmp"}), Names());
}

// ---- failures ----

// A process that holds a file open for writing (sharing reads) until it is ended.
class WritingProcess {
public:
    explicit WritingProcess(const std::string& path) : path_(path) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        // Only the child holds the file and the pipe's read end once it has started.
        const base::FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
        base::KernelObject readEnd;
        CreatePipe(readEnd.Receive(), input_.Receive(), &inherit, 0);
        SetHandleInformation(input_.Get(), HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = readEnd.Get();
        startup.hStdOutput = file.Get();
        startup.hStdError = file.Get();
        char command[] = "cmd.exe /c set /p line=";
        PROCESS_INFORMATION started{};
        started_ = CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                  &startup, &started) != 0;
        process_.Reset(started.hProcess);
        base::KernelObject thread(started.hThread);  // not needed: closed at once
    }
    ~WritingProcess() {
        input_.Reset();  // its read ends, and so does it
        if (!started_) return;
        if (WaitForSingleObject(process_.Get(), 10000) != WAIT_OBJECT_0) TerminateProcess(process_.Get(), 1);
        process_.Reset();
        // Wine lets go of the child's handles a moment after the child has ended.
        for (int i = 0; i < 100; ++i) {
            if (base::FileHandle(
                    CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)))
                break;
            Sleep(100);
        }
    }
    bool Started() const { return started_; }

private:
    std::string path_;
    base::KernelObject input_;  // the pipe's write end: the child reads a line from it
    base::KernelObject process_;
    bool started_ = false;
};

TEST_F(BmpFileTest, FailuresRaiseTheirMessagesAndLeaveNoFile) {
    const std::string bmp = dir_.Path() + "\\conv.bmp";
    Bytes brokenBmp = bmp_fixtures::MakeBmp({"", 40, 24, BI_RGB}, bmp_fixtures::PatternImage(3, 2, {0x102030}));
    brokenBmp.resize(40);
    struct Case {
        const char* name;
        std::string picture;
        std::string message;
    };
    const Case cases[] = {
        {"missing file", dir_.Path() + "\\нет.jpg", "Cannot open file " + dir_.Path() + "\\нет.jpg"},
        {"missing file named outside the code page", dir_.Path() + "\\日本\\café.jpg",
         "Cannot open file " + dir_.Path() + "\\日本\\café.jpg"},
        {"a .jpg named outside the code page that is not a JPEG", dir_.AddFile("写真 😀.jpg", std::string("no")),
         "JPEG error #" + std::to_string(JERR_NO_SOI)},
        {"a .jpg that is not a JPEG", dir_.AddFile("text.jpg", std::string("not a picture")),
         "JPEG error #" + std::to_string(JERR_NO_SOI)},
        {"a broken BMP", dir_.AddFile("broken.bmp", brokenBmp), "Bitmap image is not valid"},
        {"an unknown extension", dir_.AddFile("picture.gif", Colour3x2()), "Unknown picture file extension (.gif)"},
        {"no extension", dir_.AddFile("picture", Colour3x2()), "Unknown picture file extension (.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, Convert(c.picture, bmp));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(bmp.c_str()));
    }
}

TEST_F(BmpFileTest, APictureAnotherProcessHoldsForWritingCannotBeOpened) {
    const std::string picture = dir_.AddFile("held.jpg", Colour3x2());
    const std::string bmp = dir_.Path() + "\\conv.bmp";
    {
        WritingProcess writer(picture);
        ASSERT_TRUE(writer.Started());
        EXPECT_EQ("Cannot open file " + picture, Convert(picture, bmp));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(bmp.c_str()));
    }
    // Once it has let go, the same picture converts.
    EXPECT_EQ("", Convert(picture, bmp));
}

// The shell reading the last wallpaper, or a virus scanner, holding conv.bmp for a
// moment delays the next conversion; it does not fail it.
TEST_F(BmpFileTest, ATargetHeldForAMomentIsReplacedOnceLetGo) {
    const std::string bmp = dir_.Path() + "\\conv.bmp", expected = dir_.Path() + "\\expected.bmp";
    const std::string first = dir_.AddFile("a.jpg", Colour3x2()), second = dir_.AddFile("b.jpg", Grey3x2());
    ASSERT_EQ("", Convert(second, expected));
    ASSERT_EQ("", Convert(first, bmp));
    {
        const testing_support::HeldForAMoment held(bmp, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 100);
        ASSERT_TRUE(held.Holding());
        EXPECT_EQ("", Convert(second, bmp));
    }
    EXPECT_EQ(testing_support::ReadFileBytes(bmp), testing_support::ReadFileBytes(expected));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "b.jpg", "conv.bmp", "expected.bmp"}));
}

// A target that cannot be created is "Cannot create file" with its path, found
// before the picture's pixels are decoded: a picture whose decode would fail shows
// the target's error, not the picture's. What was there stays.
TEST_F(BmpFileTest, ATargetThatCannotBeCreatedIsFoundBeforeDecoding) {
    // A greyscale picture whose decode fails at once: three codes of length 1 in its
    // first Huffman table (the counts add up, but no prefix code has them).
    Bytes failing = Grey3x2();
    {
        std::uint8_t* counts = &failing[std::string(failing.begin(), failing.end()).find("\xFF\xC4") + 5];
        int total = 0;
        for (int i = 0; i < 16; ++i) total += counts[i], counts[i] = 0;
        counts[0] = 3;
        counts[15] = static_cast<std::uint8_t>(total - 3);
    }

    const std::string folderTarget = dir_.AddDir("conv.bmp");
    const std::string missingFolder = dir_.Path() + "\\нет\\conv.bmp";
    const std::string readOnly = dir_.AddFile("readonly.bmp", Bytes(10, 1));
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    struct Case {
        const char* name;
        std::string target;
    };
    const Case cases[] = {
        {"a folder named like the file", folderTarget},
        {"a folder that does not exist", missingFolder},
        {"a read-only file", readOnly},
    };
    const std::string good = dir_.AddFile("good.jpg", Colour3x2());
    const std::string bad = dir_.AddFile("bad.jpg", failing);
    const std::string bmpPicture =
        dir_.AddFile("good.bmp", bmp_fixtures::MakeBmp({"", 40, 8, BI_RGB}, bmp_fixtures::PatternImage(3, 2, {1, 2})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& picture : {good, bad, bmpPicture}) {
            SCOPED_TRACE(picture);
            EXPECT_EQ("Cannot create file " + c.target, Convert(picture, c.target));
        }
        // The picture's own errors come first.
        EXPECT_EQ("Cannot open file " + dir_.Path() + "\\нет.jpg", Convert(dir_.Path() + "\\нет.jpg", c.target));
    }
    // The decode really fails when the target is fine.
    EXPECT_EQ("JPEG error #" + std::to_string(JERR_BAD_HUFF_TABLE), Convert(bad, dir_.Path() + "\\out.bmp"));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA(folderTarget.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(Bytes(10, 1), testing_support::ReadFileBytes(readOnly));
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ((std::vector<std::string>{"bad.jpg", "conv.bmp", "good.bmp", "good.jpg", "readonly.bmp"}), Names());
}

// A decode that fails part way through leaves the file that was there as it was,
// and nothing of the new one.
TEST_F(BmpFileTest, AFailedDecodeLeavesThePreviousFile) {
    Bytes jpeg = Tall();
    // An undefined marker in the middle of the scan: rows decode up to there, then
    // reading the markers after the image fails.
    const std::size_t sos = std::string(jpeg.begin(), jpeg.end()).find("\xFF\xDA");
    const std::size_t middle = sos + (jpeg.size() - sos) / 2;
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(middle), {0xFF, 0x02});
    const Bytes previous(3000, 0x42);
    const std::string bmp = dir_.AddFile("conv.bmp", previous);
    const std::string picture = dir_.AddFile("damaged.jpg", jpeg);
    EXPECT_EQ("JPEG error #" + std::to_string(JERR_UNKNOWN_MARKER), Convert(picture, bmp));
    EXPECT_EQ(previous, testing_support::ReadFileBytes(bmp));
    EXPECT_EQ((std::vector<std::string>{"conv.bmp", "damaged.jpg"}), Names());
}

// ---- a conversion thrown away ----

// Within a cancel scope a conversion asks before each write (the headers, then each
// strip) and ends with DecodeCancelled at the first "yes": no new file, no temporary
// one, the file that was there as it was. Outside the scope it runs whole again.
TEST_F(BmpFileTest, ACancelledConversionEndsAtItsNextStripAndLeavesNothing) {
    const bmp_fixtures::Format format{"24-bit", 40, 24, BI_RGB};
    const Bytes largeBmp =
        bmp_fixtures::MakeBmp(format, bmp_fixtures::PatternImage(701, 650, bmp_fixtures::ColoursFor(format)));
    struct Case {
        const char* name;
        std::string picture;
    } cases[] = {{"a JPEG of several strips", dir_.AddFile("tall.jpg", Tall())},
                 {"a BMP of several strips", dir_.AddFile("large.bmp", largeBmp)}};
    const std::string bmp = dir_.Path() + "\\conv.bmp";
    const Bytes previous{'B', 'M', 1, 2, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.AddFile("conv.bmp", previous);
        int asked = 0;
        {
            const graphics::ConversionCancelScope scope([&asked] { return ++asked >= 2; });
            EXPECT_THROW(graphics::ConvertToBmpFile(c.picture, bmp, options_), graphics::DecodeCancelled);
        }
        EXPECT_EQ(asked, 2) << "the headers written, the first strip not";
        EXPECT_EQ(previous, testing_support::ReadFileBytes(bmp));
        EXPECT_EQ((std::vector<std::string>{"conv.bmp", "large.bmp", "tall.jpg"}), Names());
        ASSERT_EQ("", Convert(c.picture, bmp));
        EXPECT_EQ(asked, 2);
        EXPECT_GT(testing_support::ReadFileBytes(bmp).size(), 1000000u);
    }
}

}  // namespace
