// Photos shown upright: the Exif orientation read from the file, and the turned
// picture in the window (drawn through GDI into memory) and in the desktop's BMP
// file, on a small picture whose four corners have four colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/dib.h"
#include "exif_maker.h"
#include "graphics/bitmap.h"
#include "graphics/bmp_file.h"
#include "graphics/dib_view.h"
#include "graphics/exif_orientation.h"
#include "graphics/jpeg_picture.h"
#include "graphics/screen_depth.h"
#include "graphics_seams.h"
#include "graphics/stretch_dib.h"
#include "jpeg_encoder.h"
#include "jpeg_fixtures.h"
#include "support/canvas.h"
#include "support/test_support.h"

namespace {

using testing_support::Canvas;
using testing_support::ExifFields;
using testing_support::ExifSegment;
using testing_support::MakeExifSegment;
using testing_support::Near;
using testing_support::Rgb;
using Bytes = std::vector<std::uint8_t>;

// The stored picture: 48 x 32, its quarters in four colours.
constexpr int kWidth = 48;
constexpr int kHeight = 32;
const Rgb kRed{220, 30, 30};      // top left as stored
const Rgb kGreen{30, 200, 40};    // top right
const Rgb kBlue{40, 50, 210};     // bottom left
const Rgb kYellow{230, 220, 40};  // bottom right

Bytes Quarters(bool greyscale = false) {
    return jpeg_fixtures::EncodeJpeg(kWidth, kHeight, greyscale,
                                     [](int x, int y) {
                                         const bool right = x >= kWidth / 2, bottom = y >= kHeight / 2;
                                         return bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
                                     },
                                     {100, false, true});
}

Bytes WithOrientation(int orientation, bool greyscale = false) {
    return testing_support::WithApp1(Quarters(greyscale),
                                     MakeExifSegment({.orientation = static_cast<std::uint32_t>(orientation)}).payload);
}

// Each orientation as the format defines it: which sides of the scene the stored first
// row and first column are, and so which stored corner shows at each shown corner.
struct Turned {
    int orientation;
    bool sidesExchanged;
    Rgb topLeft, topRight, bottomLeft, bottomRight;
};
const Turned kTurns[] = {
    {1, false, kRed, kGreen, kBlue, kYellow},  // as stored
    {2, false, kGreen, kRed, kYellow, kBlue},  // mirrored left to right
    {3, false, kYellow, kBlue, kGreen, kRed},  // upside down
    {4, false, kBlue, kYellow, kRed, kGreen},  // mirrored top to bottom
    {5, true, kRed, kBlue, kGreen, kYellow},   // mirrored along the top-left diagonal
    {6, true, kBlue, kRed, kYellow, kGreen},   // turned a quarter clockwise
    {7, true, kYellow, kGreen, kBlue, kRed},   // mirrored along the other diagonal
    {8, true, kGreen, kYellow, kRed, kBlue},   // turned a quarter anticlockwise
};

// The four corners of a picture of w x h read through pixel(x, y), 3 pixels in.
void ExpectCorners(const Turned& t, int w, int h, const std::function<Rgb(int, int)>& pixel, int tolerance,
                   const std::string& where) {
    SCOPED_TRACE(where + ", orientation " + std::to_string(t.orientation));
    EXPECT_TRUE(Near(pixel(3, 3), t.topLeft, tolerance));
    EXPECT_TRUE(Near(pixel(w - 4, 3), t.topRight, tolerance));
    EXPECT_TRUE(Near(pixel(3, h - 4), t.bottomLeft, tolerance));
    EXPECT_TRUE(Near(pixel(w - 4, h - 4), t.bottomRight, tolerance));
}

// A greyscale picture keeps only the red of each colour.
Turned Grey(Turned t) {
    for (Rgb* c : {&t.topLeft, &t.topRight, &t.bottomLeft, &t.bottomRight}) *c = {c->r, c->r, c->r};
    return t;
}

class OrientationTest : public graphics_testing::TrueColourTest {
protected:
    // The BMP file read back and drawn 1:1: its size and a pixel reader.
    struct BmpRead {
        std::unique_ptr<graphics::Bitmap> bitmap;
        std::unique_ptr<Canvas> canvas;
    };
    static BmpRead ReadBack(const std::string& path) {
        BmpRead read;
        read.bitmap = graphics::Bitmap::FromBytes(testing_support::ReadFileBytes(path));
        read.canvas = std::make_unique<Canvas>(read.bitmap->Width(), read.bitmap->Height());
        read.bitmap->Draw(read.canvas->Dc(), read.canvas->Rect());
        return read;
    }

    testing_support::TempDir dir_;
};

// ---- the reader ----

TEST(ExifOrientationTest, ReadsEveryValueInBothByteOrdersAsShortOrLong) {
    for (int value = 1; value <= 8; ++value)
        for (bool bigEndian : {false, true})
            for (std::uint16_t type : {std::uint16_t{3}, std::uint16_t{4}})
                for (bool thumbnail : {false, true}) {
                    const ExifSegment s = MakeExifSegment({.orientation = static_cast<std::uint32_t>(value),
                                                           .bigEndian = bigEndian,
                                                           .orientationType = type,
                                                           .thumbnailDirectory = thumbnail});
                    EXPECT_EQ(graphics::ReadExifOrientation(s.payload), value)
                        << value << (bigEndian ? " MM" : " II") << " type " << type << " thumbnail " << thumbnail;
                }
}

// Each damage on a segment that says 6: the answer is "as stored", and a JPEG carrying
// that segment is shown as stored in the window.
struct Damage {
    const char* name;
    std::function<void(ExifSegment&)> apply;
    ExifFields fields{.orientation = 6};
};

const Damage kDamages[] = {
    {"no orientation tag (the thumbnail's is not the picture's)", [](ExifSegment&) {}, {.orientationTag = false}},
    {"value 0", [](ExifSegment&) {}, {.orientation = 0}},
    {"value 9", [](ExifSegment&) {}, {.orientation = 9}},
    {"value 0xFFFF", [](ExifSegment&) {}, {.orientation = 0xFFFF}},
    {"value 6 in the high half of a LONG", [](ExifSegment&) {}, {.orientation = 6u << 16, .orientationType = 4}},
    {"count 2", [](ExifSegment&) {}, {.orientation = 6, .orientationCount = 2}},
    {"type ASCII", [](ExifSegment&) {}, {.orientation = 6, .orientationType = 2}},
    {"not Exif", [](ExifSegment& s) { s.payload[3] = 'F'; }},
    {"short: identifier only", [](ExifSegment& s) { s.payload.resize(6); }},
    {"short: cut in the TIFF header", [](ExifSegment& s) { s.payload.resize(s.tiff + 6); }},
    {"short: cut in the first directory's entries", [](ExifSegment& s) { s.payload.resize(s.firstDirectory + 20); }},
    {"short: cut before the first directory's link",
     [](ExifSegment& s) { s.payload.resize(s.firstDirectoryNext + 2); }},
    {"wrong byte-order mark", [](ExifSegment& s) { s.payload[s.tiff] = 'M'; }},  // "MI"
    {"byte-order mark of the other order", [](ExifSegment& s) { s.payload[s.tiff] = s.payload[s.tiff + 1] = 'M'; }},
    {"wrong magic number", [](ExifSegment& s) { s.Put16(s.tiff + 2, 43); }},
    {"first directory past the end", [](ExifSegment& s) { s.Put32(s.firstDirectoryLink, 0xFFFFFFF0u); }},
    {"first directory at offset 0", [](ExifSegment& s) { s.Put32(s.firstDirectoryLink, 0); }},
    {"first directory inside the header", [](ExifSegment& s) { s.Put32(s.firstDirectoryLink, 2); }},
    {"entry count past the end", [](ExifSegment& s) { s.Put16(s.firstDirectory, 0xFFFF); }},
    {"link past the end",
     [](ExifSegment& s) { s.Put32(s.lastDirectoryNext, static_cast<std::uint32_t>(s.payload.size())); }},
    {"loop: the first directory links to itself",
     [](ExifSegment& s) { s.Put32(s.firstDirectoryNext, s.Offset(s.firstDirectory)); }},
    {"loop: the thumbnail's directory links back to the first",
     [](ExifSegment& s) { s.Put32(s.lastDirectoryNext, s.Offset(s.firstDirectory)); }},
};

TEST_F(OrientationTest, DamagedSegmentsAreReadAsStoredAndShownAsStored) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        ExifSegment s = MakeExifSegment(d.fields);
        d.apply(s);
        EXPECT_EQ(graphics::ReadExifOrientation(s.payload), 1);

        const auto picture = graphics::JpegPicture::FromBytes(testing_support::WithApp1(Quarters(), s.payload));
        EXPECT_EQ(picture->Orientation(), 1);
        ASSERT_EQ(picture->Width(), kWidth);
        ASSERT_EQ(picture->Height(), kHeight);
        Canvas canvas(kWidth, kHeight);
        picture->Draw(canvas.Dc(), canvas.Rect());
        ExpectCorners(
            kTurns[0], kWidth, kHeight, [&](int x, int y) { return canvas.Pixel(x, y); }, 24, "window");
    }
}

// ---- the window ----

TEST_F(OrientationTest, WindowShowsEveryOrientationUprightAtItsTurnedSize) {
    for (int screenBits : {32, 8}) {
        for (const Turned& t : kTurns) {
            const auto picture =
                graphics::JpegPicture::FromBytes(WithOrientation(t.orientation), {.screenBits = screenBits});
            EXPECT_EQ(picture->Orientation(), t.orientation);
            // The view places the picture by this size.
            const int w = t.sidesExchanged ? kHeight : kWidth, h = t.sidesExchanged ? kWidth : kHeight;
            ASSERT_EQ(picture->Width(), w);
            ASSERT_EQ(picture->Height(), h);
            // Enlarged, and drawn again from the retained pixels at a reduced size.
            Canvas large(2 * w, 2 * h);
            picture->Draw(large.Dc(), large.Rect());
            ExpectCorners(
                t, 2 * w, 2 * h, [&](int x, int y) { return large.Pixel(x, y); }, 24,
                "window at " + std::to_string(screenBits) + " bits, enlarged");
            Canvas small(w * 3 / 4, h * 3 / 4);
            picture->Draw(small.Dc(), small.Rect());
            ExpectCorners(
                t, w * 3 / 4, h * 3 / 4, [&](int x, int y) { return small.Pixel(x, y); }, 24,
                "window at " + std::to_string(screenBits) + " bits, reduced");
        }
    }
}

// Draws the view 1:1 into a canvas of the turned size and counts the pixels that are
// not the stored view's pixel under them (storedCanvas: the view drawn unturned, as
// `drawing` says).
int TurnedPixelsAmiss(const graphics::DibView& view, const Canvas& storedCanvas, int w, int h,
                      const graphics::DrawOptions& drawing) {
    const graphics::TurnedSize shown = graphics::ShownSize(view.turn, w, h);
    Canvas canvas(static_cast<int>(shown.width), static_cast<int>(shown.height));
    graphics::StretchDib(canvas.Dc(), canvas.Rect(), view, drawing);
    int amiss = 0;
    for (int y = 0; y < static_cast<int>(shown.height); ++y)
        for (int x = 0; x < static_cast<int>(shown.width); ++x) {
            const graphics::StoredPixel p = graphics::StoredPixelOf(view.turn, w, h, x, y);
            if (!(canvas.Pixel(x, y) == storedCanvas.Pixel(static_cast<int>(p.column), static_cast<int>(p.row))))
                ++amiss;
        }
    return amiss;
}

// Every turn draws, pixel for pixel, the stored picture turned: a decoded JPEG at 24
// and at 8 bits, and DIBs of every depth the painter takes, odd-sized, bottom-up and
// top-down, their last rows one row standing for the rest as a file cut short leaves them.
TEST_F(OrientationTest, TurnedPaintIsTheStoredPaintTurnedPixelForPixel) {
    // A decoded JPEG: 40 x 200 in blocks of 8 x 8 of different colours.
    constexpr int w = 40, h = 200;
    const Bytes blocks =
        testing_support::EncodeJpeg(w, h, 3,
                                    [](int y, unsigned char* row) {
                                        for (int x = 0; x < w; ++x) {
                                            row[3 * x] = static_cast<unsigned char>(40 * (x / 8));
                                            row[3 * x + 1] = static_cast<unsigned char>(10 * (y / 8));
                                            row[3 * x + 2] = static_cast<unsigned char>((x / 8 + y / 8) % 2 ? 220 : 20);
                                        }
                                    },
                                    {95, false, true, {}});
    for (int screenBits : {32, 8}) {
        const graphics::DrawOptions drawing{.screenBits = screenBits};
        const auto stored = graphics::JpegPicture::FromBytes(blocks, drawing);
        Canvas storedCanvas(w, h);
        stored->Draw(storedCanvas.Dc(), storedCanvas.Rect());
        for (int orientation = 2; orientation <= 8; ++orientation) {
            const auto turned = graphics::JpegPicture::FromBytes(
                testing_support::WithApp1(
                    blocks, MakeExifSegment({.orientation = static_cast<std::uint32_t>(orientation)}).payload),
                drawing);
            turned->Decode();
            EXPECT_EQ(TurnedPixelsAmiss(turned->GetDib(), storedCanvas, w, h, drawing), 0)
                << "JPEG at " << screenBits << " bits, orientation " << orientation;
        }
    }

    // DIBs of 7 x 5 pixels of pseudo-random bytes, the rows from 3 on all one row, on a
    // true-colour screen.
    constexpr int dw = 7, dh = 5;
    std::uint32_t seed = 7;
    const auto random = [&seed] { return static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24); };
    for (unsigned bits : {1u, 4u, 8u, 16u, 24u, 32u})
        for (bool topDown : {false, true}) {
            const unsigned entries = bits <= 8 ? 1u << bits : 0;
            std::vector<RGBQUAD> table(entries);
            for (RGBQUAD& entry : table) entry = {random(), random(), random(), random()};
            const Bytes info =
                graphics::DibInfoBytes(base::DibHeader(dw, topDown ? -dh : dh, bits, BI_RGB, entries), {}, table);
            const auto stride = static_cast<std::size_t>(base::DibRowStride(dw, bits));
            Bytes pixels(stride * dh), repeat(stride);
            for (std::uint8_t& b : pixels) b = random();
            for (std::uint8_t& b : repeat) b = random();
            graphics::DibView view(info, pixels);
            view.repeatRow = repeat;
            view.repeatFrom = 3;
            Canvas storedCanvas(dw, dh);
            graphics::StretchDib(storedCanvas.Dc(), storedCanvas.Rect(), view, {});
            for (int orientation = 2; orientation <= 8; ++orientation) {
                view.turn = graphics::TurnOf(orientation);
                EXPECT_EQ(TurnedPixelsAmiss(view, storedCanvas, dw, dh, {}), 0)
                    << bits << " bits, " << (topDown ? "top-down" : "bottom-up") << ", orientation " << orientation;
            }
        }
}

// ---- the desktop's BMP file ----

TEST_F(OrientationTest, ConvertedFileShowsEveryOrientationUpright) {
    struct Way {
        const char* name;
        bool greyscale;
        int screenBits;
        std::optional<graphics::PixelSize> largest;
    };
    const Way ways[] = {
        {"24 bits", false, 32, std::nullopt},
        {"greyscale, 8 bits", true, 32, std::nullopt},
        {"8-bit screen", false, 8, std::nullopt},
        // Reduced to at most 40 x 40 as shown: 40 x 32 or 32 x 40, averaged.
        {"reduced", false, 32, graphics::PixelSize{40, 40}},
        {"greyscale, reduced", true, 32, graphics::PixelSize{40, 40}},
    };
    for (const Way& way : ways) {
        options_.drawing.screenBits = way.screenBits;
        for (const Turned& t : kTurns) {
            const std::string picture = dir_.AddFile("photo.jpg", WithOrientation(t.orientation, way.greyscale));
            const std::string bmp = dir_.Path() + "\\conv.bmp";
            graphics::ConvertToBmpFile(picture, bmp, options_, way.largest);
            const BmpRead read = ReadBack(bmp);
            int w = t.sidesExchanged ? kHeight : kWidth, h = t.sidesExchanged ? kWidth : kHeight;
            if (way.largest) {
                w = std::min(w, 40);
                h = std::min(h, 40);
            }
            EXPECT_EQ(read.bitmap->Width(), w) << way.name << ", orientation " << t.orientation;
            EXPECT_EQ(read.bitmap->Height(), h) << way.name << ", orientation " << t.orientation;
            if (read.bitmap->Width() != w || read.bitmap->Height() != h) continue;
            EXPECT_EQ(read.bitmap->BitsPerPixel(), way.largest || (!way.greyscale && way.screenBits > 8) ? 24 : 8)
                << way.name;
            ExpectCorners(
                way.greyscale ? Grey(t) : t, w, h, [&](int x, int y) { return read.canvas->Pixel(x, y); }, 24,
                std::string("conv.bmp, ") + way.name);
        }
    }
}

}  // namespace
