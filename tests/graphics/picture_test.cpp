// The shared picture plumbing: reading files, the screen depth and tick seams, and
// drawing a DIB with real GDI.
#include "base/handles.h"
#include "graphics/picture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/dib.h"
#include "bmp_fixtures.h"
#include "graphics/bitmap.h"
#include "graphics/bmp_file.h"
#include "graphics/dib_view.h"
#include "graphics/picture_file.h"
#include "graphics/screen_depth.h"
#include "graphics/stretch_dib.h"
#include "support/test_support.h"

std::vector<std::uint8_t> Crafted_colour1_bmp_bitfields_blue_1bit_4x4();

namespace {

using bmp_fixtures::Hex;
using bmp_fixtures::Image;
using bmp_fixtures::Render;
using graphics::Bitmap;
using Bytes = std::vector<std::uint8_t>;

Bytes SomeBytes(size_t count) {
    Bytes bytes(count);
    std::uint32_t state = 12345;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

Bytes SmallBmp() {
    return bmp_fixtures::MakeBmp({"", 40, 24, BI_RGB},
                                 bmp_fixtures::PatternImage(3, 2, {0x123456, 0x654321, 0xABCDEF}));
}

TEST(ReadWholeFile, ReturnsTheFileExactly) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        std::string file;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", "empty.bin", {}},
        {"one byte", "one.bin", {0x42}},
        {"larger than a read buffer", "large.bin", SomeBytes(300000)},
        {"Cyrillic name", "Картинка.bmp", SmallBmp()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.AddFile(c.file, c.bytes);
        EXPECT_EQ(c.bytes, graphics::ReadWholeFile(path));
    }
}

// Another process or handle holding the file: writing by others is shut out while a
// picture is read, reading by others is not.
TEST(ReadWholeFile, OpenFailuresAreCannotOpenFile) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        bool exists;
        DWORD otherAccess;  // 0: no other handle
        DWORD otherShare;
        bool readable;
    };
    const Case cases[] = {
        {"missing file", false, 0, 0, false},
        {"held open for writing", true, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"held open for reading and writing", true, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
         false},
        {"held open for reading, sharing reads", true, GENERIC_READ, FILE_SHARE_READ, true},
        {"held open for reading, sharing nothing", true, GENERIC_READ, 0, false},
        {"not held", true, 0, 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "\\picture" + std::to_string(++n) + ".bmp";
        if (c.exists) testing_support::WriteFileBytes(path, SmallBmp());
        base::FileHandle other;
        if (c.otherAccess) {
            other.Reset(CreateFileA(path.c_str(), c.otherAccess, c.otherShare, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(other);
        }
        if (c.readable) {
            EXPECT_EQ(SmallBmp(), graphics::ReadWholeFile(path));
            EXPECT_EQ(3, Bitmap::LoadFromFile(path)->Width());
        } else {
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    if (attempt == 0)
                        graphics::ReadWholeFile(path);
                    else
                        Bitmap::LoadFromFile(path);
                    ADD_FAILURE() << "opened";
                } catch (const base::FileOpenError& e) {
                    EXPECT_EQ("Cannot open file " + path, e.Message());
                }
            }
        }
    }
}

TEST(Bitmap, LoadFromFileKeepsTheFileUnlockedAfterwards) {
    testing_support::TempDir dir;
    const std::string path = dir.AddFile("a.bmp", SmallBmp());
    const auto bitmap = Bitmap::LoadFromFile(path);
    const base::FileHandle unshared(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(unshared);
}

TEST(Bitmap, LoadFromFileOfADamagedFileIsNotValid) {
    testing_support::TempDir dir;
    Bytes bytes = SmallBmp();
    bytes.resize(30);
    const std::string path = dir.AddFile("broken.bmp", bytes);
    try {
        Bitmap::LoadFromFile(path);
        ADD_FAILURE() << "read";
    } catch (const graphics::InvalidPictureError& e) {
        EXPECT_STREQ("Bitmap image is not valid", e.what());
    }
}

// One rule names picture files, for the folder walk and for the loader alike: a name
// the walk would list goes to a reader (a missing file: "Cannot open file"), any other
// is refused by its extension. A dot in a folder's name does not count.
TEST(LoadPictureFromFile, TheExtensionRuleDecidesTheReader) {
    using graphics::PictureKind;
    testing_support::TempDir dir;
    const struct {
        const char* name;
        PictureKind kind;
        const char* extension;
    } cases[] = {
        {"a.jpg", PictureKind::Jpeg, "jpg"},
        {"a.JPEG", PictureKind::Jpeg, "JPEG"},
        {"a.bMp", PictureKind::Bitmap, "bMp"},
        {".bmp", PictureKind::Bitmap, "bmp"},
        {"a.b.jpg", PictureKind::Jpeg, "jpg"},
        {"снимок.JPG", PictureKind::Jpeg, "JPG"},
        {"a.jpe", PictureKind::None, "jpe"},
        {"a.png", PictureKind::None, "png"},
        {"a.jpg.txt", PictureKind::None, "txt"},
        {"a.jpg.", PictureKind::None, ""},
        {"jpg", PictureKind::None, ""},
        {"a", PictureKind::None, ""},
        {"dir.jpg\\plain", PictureKind::None, ""},
    };
    const graphics::PictureOptions options;  // JPEG and BMP alone
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path() + "\\" + c.name;
        EXPECT_EQ(options.formats.KindOf(path), c.kind);
        EXPECT_EQ(options.formats.IsPictureName(c.name), c.kind != PictureKind::None);
        EXPECT_EQ(graphics::FileExtension(path), c.extension);
        try {
            graphics::LoadPictureFromFile(path, options);
            ADD_FAILURE() << "loaded";
        } catch (const base::FileOpenError& e) {
            EXPECT_NE(c.kind, PictureKind::None);
            EXPECT_EQ(e.Message(), "Cannot open file " + path);
        } catch (const graphics::InvalidPictureError& e) {
            EXPECT_EQ(c.kind, PictureKind::None);
            EXPECT_EQ(e.Message(), std::string("Unknown picture file extension (.") + c.extension + ")");
        }
    }
}

// The drawing tests: each picture is drawn with the options it was made with (a
// true-colour screen and plain stretching unless a test says otherwise).
class PictureSeams : public testing::Test {};

TEST_F(PictureSeams, ScreenDepthIsBitsPerPixelTimesPlanes) {
    const base::WindowDc screen(nullptr);
    const int expected = GetDeviceCaps(screen.Get(), BITSPIXEL) * GetDeviceCaps(screen.Get(), PLANES);
    EXPECT_EQ(expected, graphics::ReadScreenDepth());
    EXPECT_GT(expected, 8);                             // Xvfb runs at 24 bits, which GDI reports as 32
    EXPECT_EQ(graphics::DrawOptions().screenBits, 32);  // a picture made without options
}

TEST_F(PictureSeams, TickCountComesFromTheSourceOrTheSystem) {
    DWORD calls = 0;
    const graphics::TickSource source = [&calls] { return 1000u + calls++; };
    EXPECT_EQ(1000u, graphics::TickCount(source));
    EXPECT_EQ(1001u, graphics::TickCount(source));

    const DWORD before = GetTickCount();
    const DWORD tick = graphics::TickCount({});
    const DWORD after = GetTickCount();
    EXPECT_LE(tick - before, after - before);
}

// A 24-bit picture: black and white columns.
std::unique_ptr<Bitmap> Stripes24(int screenBits = 32) {
    return Bitmap::FromBytes(
        bmp_fixtures::MakeBmp({"", 40, 24, BI_RGB}, bmp_fixtures::PatternImage(4, 2, {0x000000, 0xFFFFFF})),
        {.screenBits = screenBits});
}

TEST_F(PictureSeams, EnlargingRepeatsPixelsAndStaysInsideTheTarget) {
    const auto bitmap = Bitmap::FromBytes(
        bmp_fixtures::MakeBmp({"", 40, 24, BI_RGB}, bmp_fixtures::PatternImage(3, 2, {0x123456, 0x654321, 0xABCDEF})));
    const Image source = Render(*bitmap);
    const RECT dest{5, 4, 5 + 6, 4 + 4};
    const Image drawn = Render(*bitmap, 16, 10, dest);
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const bool inside = x >= dest.left && x < dest.right && y >= dest.top && y < dest.bottom;
            const std::uint32_t expected =
                inside ? source.At((x - dest.left) / 2, (y - dest.top) / 2) : bmp_fixtures::kBackground;
            EXPECT_EQ(Hex(expected), Hex(drawn.At(x, y))) << "pixel " << x << "," << y;
        }
    }
}

// Shrinking drops rows and columns: each target pixel shows the source pixel under
// its centre, for bottom-up and top-down rows and for 24- and 32-bit pixels.
TEST_F(PictureSeams, ShrinkingKeepsThePixelsUnderTheTargetCentres) {
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < 8; ++i) colours.push_back(0x102030u * static_cast<std::uint32_t>(i + 1) & 0xFFFFFFu);
    const Image source = bmp_fixtures::PatternImage(8, 6, colours);
    for (int bits : {24, 32}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (topDown ? " top-down" : " bottom-up"));
            bmp_fixtures::Format spec{"", 40, bits, BI_RGB};
            spec.topDown = topDown;
            const auto bitmap = Bitmap::FromBytes(bmp_fixtures::MakeBmp(spec, source));
            const RECT dest{1, 2, 1 + 4, 2 + 3};
            const Image drawn = Render(*bitmap, 6, 6, dest);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(Hex(source.At(2 * x + 1, 2 * y + 1)), Hex(drawn.At(dest.left + x, dest.top + y)))
                        << "pixel " << x << "," << y;
            EXPECT_EQ(Hex(bmp_fixtures::kBackground), Hex(drawn.At(0, 0)));
            EXPECT_EQ(Hex(bmp_fixtures::kBackground), Hex(drawn.At(5, 5)));
        }
    }
}

// Every pixel format is sampled by the program, palette ones included: shrunk and
// enlarged, each target pixel shows the source pixel under its centre.
TEST_F(PictureSeams, EveryFormatIsSampledUnderTheTargetCentres) {
    const bmp_fixtures::Format formats[] = {
        {"1-bit", 40, 1, BI_RGB},
        {"4-bit", 40, 4, BI_RGB},
        {"4-bit RLE", 40, 4, BI_RLE4},
        {"8-bit", 40, 8, BI_RGB},
        {"8-bit top-down", 40, 8, BI_RGB, true},
        {"16-bit 5-5-5", 40, 16, BI_RGB},
        {"16-bit bit fields 5-6-5", 40, 16, BI_BITFIELDS, false, {0xF800, 0x07E0, 0x001F}},
        {"24-bit", 40, 24, BI_RGB},
        {"32-bit bit fields", 40, 32, BI_BITFIELDS, false, {0x00FF0000, 0x0000FF00, 0x000000FF}},
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        const Image source = bmp_fixtures::PatternImage(9, 7, bmp_fixtures::ColoursFor(format));
        const auto bitmap = Bitmap::FromBytes(bmp_fixtures::MakeBmp(format, source));
        struct Target {
            RECT dest;
            int canvasWidth, canvasHeight;
        };
        for (const Target& t : {Target{{1, 2, 1 + 4, 2 + 3}, 6, 6}, Target{{3, 1, 3 + 20, 1 + 15}, 25, 17}}) {
            const Image drawn = Render(*bitmap, t.canvasWidth, t.canvasHeight, t.dest);
            const int w = t.dest.right - t.dest.left, h = t.dest.bottom - t.dest.top;
            for (int y = 0; y < t.canvasHeight; ++y)
                for (int x = 0; x < t.canvasWidth; ++x) {
                    const bool inside = x >= t.dest.left && x < t.dest.right && y >= t.dest.top && y < t.dest.bottom;
                    const int dx = x - t.dest.left, dy = y - t.dest.top;
                    const std::uint32_t expected =
                        inside ? source.At((2 * dx + 1) * 9 / (2 * w), (2 * dy + 1) * 7 / (2 * h))
                               : bmp_fixtures::kBackground;
                    ASSERT_EQ(Hex(expected), Hex(drawn.At(x, y)))
                        << "pixel " << x << "," << y << " into " << w << "x" << h;
                }
        }
    }
}

// Targets beyond an int's width or height, or turned inside out: no overflow, the
// visible part shows what lies under it, an empty target draws nothing.
TEST_F(PictureSeams, TargetsOfAnySizeDrawWithoutOverflow) {
    const bmp_fixtures::Format format{"8-bit", 40, 8, BI_RGB};
    const Image source = bmp_fixtures::PatternImage(8, 6, bmp_fixtures::ColoursFor(format));
    const auto bitmap = Bitmap::FromBytes(bmp_fixtures::MakeBmp(format, source));
    struct Case {
        const char* name;
        RECT dest;
        int column, row;  // the source pixel under the 6 x 6 canvas; -1: nothing drawn
    };
    // Around the canvas, 2^32 - 1 wide and high: the canvas lies just past the middle.
    const Case cases[] = {
        {"INT_MIN to INT_MAX", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 4, 3},
        {"0 to INT_MAX", {0, 0, INT_MAX, INT_MAX}, 0, 0},
        {"INT_MIN to 6", {INT_MIN, INT_MIN, 6, 6}, 7, 5},
        {"inside out", {6, 6, 0, 0}, -1, -1},
        {"INT_MAX to INT_MIN", {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, -1, -1},
        {"empty", {2, 2, 2, 5}, -1, -1},
    };
    // With smoothing on too: the picture keeps no averaged copy of such a target (its
    // sides are never multiplied unless both are within the copy's limit).
    for (bool smoothing : {false, true}) {
        bitmap->SetSmoothing(smoothing);
        SCOPED_TRACE(smoothing ? "smoothing" : "plain");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Image drawn = Render(*bitmap, 6, 6, c.dest);
            for (std::uint32_t pixel : drawn.pixels)
                ASSERT_EQ(Hex(c.column < 0 ? bmp_fixtures::kBackground : source.At(c.column, c.row)), Hex(pixel));
        }
    }
}

// Which targets a picture keeps an averaged copy for: both sides positive, at most
// SmoothedCopy::kMostPixels together, decided without an overflow for any sides a
// RECT gives (checked while compiling too: an overflow is no constant expression).
TEST(SmoothedCopy, KeepsACopyOnlyForTargetsWithinItsLimit) {
    using graphics::SmoothedCopy;
    constexpr long long most = SmoothedCopy::kMostPixels;
    constexpr long long widest = static_cast<long long>(LONG_MAX) - LONG_MIN;  // 2^32 - 1
    static_assert(!SmoothedCopy::Keeps(widest, widest));
    static_assert(!SmoothedCopy::Keeps(3'037'000'500LL, 3'037'000'500LL));  // the square passes 2^63
    static_assert(!SmoothedCopy::Keeps(-widest, -widest));
    static_assert(SmoothedCopy::Keeps(4096, 4096));
    const struct {
        long long width, height;
        bool kept;
    } cases[] = {
        {1, 1, true},
        {4096, 4096, true},
        {most, 1, true},
        {1, most, true},
        {4097, 4096, false},
        {most + 1, 1, false},
        {1, most + 1, false},
        {0, 5, false},
        {5, 0, false},
        {-4, -4, false},
        {-widest, -widest, false},
        {widest, 1, false},
        {widest, widest, false},
        {3'037'000'500LL, 3'037'000'500LL, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.kept, SmoothedCopy::Keeps(c.width, c.height)) << c.width << " x " << c.height;
}

// 16-bit and bit-field channels are widened by one rule, whichever way the picture is
// drawn: plainly (1:1, enlarged, reduced), averaged with smoothing, and as conv.bmp.
// The rule (WidenChannel) repeats a channel's bits until they fill 8: a 1-bit blue
// mask set shows 0xFF (GDI under Wine repeats the bits only once: 0xC0), a 2-bit
// channel of 1 shows 0x55, a 5-bit 3 shows 24; a 10-bit channel gives its top 8 bits.
TEST_F(PictureSeams, NarrowChannelsShowOneColourPlainAveragedAndAsWallpaper) {
    // A 4 x 4 DIB whose every pixel is `pixel`.
    auto uniform = [](unsigned bits, DWORD compression, std::vector<std::uint32_t> masks, std::uint32_t pixel) {
        graphics::Dib dib;
        dib.info = graphics::DibInfoBytes(base::DibHeader(4, 4, bits, compression), masks, {});
        const std::size_t stride = bits / 8 * 4;
        dib.bits.resize(stride * 4);
        for (std::size_t i = 0; i < dib.bits.size(); i += bits / 8)
            for (unsigned b = 0; b < bits / 8; ++b) dib.bits[i + b] = static_cast<std::uint8_t>(pixel >> (8 * b));
        return dib;
    };
    const auto crafted = Bitmap::FromBytes(Crafted_colour1_bmp_bitfields_blue_1bit_4x4());
    ASSERT_EQ(DWORD{BI_BITFIELDS}, crafted->Compression());
    ASSERT_EQ(1u, crafted->BitMasks()[2]);
    const struct {
        const char* name;
        graphics::Dib dib;
        std::uint32_t colour;  // 0xRRGGBB
    } cases[] = {
        {"the crafted file: 32-bit, blue mask 0x00000001", crafted->GetDib(), 0x3366FF},
        {"16-bit 5-5-5, 3 / 31 / 16", uniform(16, BI_RGB, {}, 3 << 10 | 31 << 5 | 16), 0x18FF84},
        {"16-bit bit fields 5-6-5, 3 / 3 / 3",
         uniform(16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 3 << 11 | 3 << 5 | 3), 0x180C18},
        {"32-bit bit fields of 2 bits, 1 / 2 / 3", uniform(32, BI_BITFIELDS, {0x30, 0x0C, 0x03}, 1 << 4 | 2 << 2 | 3),
         0x55AAFF},
        {"32-bit bit fields of 3 bits, 5 / 1 / 7", uniform(32, BI_BITFIELDS, {0x1C0, 0x38, 0x07}, 5 << 6 | 1 << 3 | 7),
         0xB624FF},
        {"32-bit bit fields 10-10-10, 1020 / 512 / 3",
         uniform(32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF}, 1020u << 20 | 512 << 10 | 3), 0xFF8000},
    };
    testing_support::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap(c.dib);
        const struct {
            const char* name;
            bool smoothing;
            int width, height;
        } ways[] = {
            {"plain 1:1", false, 4, 4},
            {"plain, enlarged", false, 7, 5},
            {"plain, reduced", false, 2, 3},
            {"averaged", true, 2, 3},
            {"averaged one way, enlarged the other", true, 3, 9},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.name);
            bitmap.SetSmoothing(way.smoothing);
            const Image drawn = Render(bitmap, way.width, way.height, RECT{0, 0, way.width, way.height});
            for (std::uint32_t pixel : drawn.pixels) ASSERT_EQ(Hex(c.colour), Hex(pixel));
        }
        const std::string picture = dir.AddFile("narrow.bmp", graphics::EncodeBmp(c.dib));
        const std::string wallpaper = dir.Path() + "\\conv.bmp";
        graphics::ConvertToBmpFile(picture, wallpaper, {});
        const auto converted = Bitmap::LoadFromFile(wallpaper);
        const Image drawn = Render(*converted);
        for (std::uint32_t pixel : drawn.pixels) ASSERT_EQ(Hex(c.colour), Hex(pixel)) << "conv.bmp";
    }
}

// Only the part of the target inside the device's clip region is touched.
TEST_F(PictureSeams, DrawingStaysInsideTheClipRegion) {
    const auto bitmap = Stripes24();
    base::MemoryDc memory;
    base::GdiObject<HBITMAP> target;
    {
        const base::WindowDc screen(nullptr);
        memory.Reset(CreateCompatibleDC(screen.Get()));
        target.Reset(CreateCompatibleBitmap(screen.Get(), 20, 20));
    }
    const HDC dc = memory.Get();
    base::SelectedObject drawnOn(dc, target.Get());
    RECT all{0, 0, 20, 20};
    FillRect(dc, &all, base::GdiObject<HBRUSH>(CreateSolidBrush(RGB(255, 0, 0))).Get());
    IntersectClipRect(dc, 5, 5, 10, 10);
    bitmap->Draw(dc, all);
    SelectClipRgn(dc, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 5 && x < 10 && y >= 5 && y < 10;
            EXPECT_EQ(GetPixel(dc, x, y) == RGB(255, 0, 0), !inside) << x << "," << y;
        }
}

TEST_F(PictureSeams, HalftoneOnPaletteScreensStillDrawsThePicture) {
    const auto bitmap = Bitmap::FromBytes(
        bmp_fixtures::MakeBmp({"", 40, 24, BI_RGB}, bmp_fixtures::PatternImage(3, 2, {0x123456, 0x654321, 0xABCDEF})),
        {.screenBits = 8});
    const Image drawn = Render(*bitmap);
    const Image expected = bmp_fixtures::PatternImage(3, 2, {0x123456, 0x654321, 0xABCDEF});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Hex(expected.At(x, y)), Hex(drawn.At(x, y)));
}

// What a draw asks of GDI, as an enhanced metafile records it.
struct RecordedDraw {
    std::vector<DWORD> modes;  // every stretch mode set, in order
    int modeAtDraw = 0;        // the stretch mode in force at the StretchDIBits
    int draws = 0;
    EMRSTRETCHDIBITS draw{};
    int sampledDraws = 0;  // pixels sampled by the program and set 1:1
    EMRSETDIBITSTODEVICE sampled{};
};

RecordedDraw RecordDraw(graphics::Picture& picture, const RECT& dest) {
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    picture.Draw(dc, dest);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    RecordedDraw recorded;
    EnumEnhMetaFile(
        nullptr, emf,
        [](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) -> int {
            auto& r = *reinterpret_cast<RecordedDraw*>(data);
            switch (record->iType) {
            case EMR_SETSTRETCHBLTMODE: r.modes.push_back(record->dParm[0]); break;
            case EMR_STRETCHDIBITS:
                ++r.draws;
                r.modeAtDraw = r.modes.empty() ? 0 : static_cast<int>(r.modes.back());
                r.draw = *reinterpret_cast<const EMRSTRETCHDIBITS*>(record);
                break;
            case EMR_SETDIBITSTODEVICE:
                ++r.sampledDraws;
                r.sampled = *reinterpret_cast<const EMRSETDIBITSTODEVICE*>(record);
                break;
            }
            return 1;
        },
        &recorded, nullptr);
    DeleteEnhMetaFile(emf);
    return recorded;
}

// Plain pixel stretching done by the program for every picture: only the target's
// pixels reach GDI, set 1:1. A picture deeper than a palette screen is halftoned
// there by GDI, from the sampled pixels: a StretchDIBits whose source is the size of
// the target. (Wine's metafiles do not record the brush origin, so that part is seen
// only in DrawingLeavesTheDeviceContextAsItWas.)
TEST_F(PictureSeams, EveryPictureIsSampledAndOnlyHalftoneGoesThroughAStretch) {
    struct Case {
        const char* name;
        int screenBits;
        bmp_fixtures::Format format;
        bool halftone;
    };
    const Case cases[] = {
        {"24-bit picture, true-colour screen", 32, {"", 40, 24, BI_RGB}, false},
        {"24-bit picture, 16-bit screen", 16, {"", 40, 24, BI_RGB}, false},
        {"32-bit picture, true-colour screen", 32, {"", 40, 32, BI_RGB}, false},
        {"16-bit bit fields, true-colour screen",
         32,
         {"", 40, 16, BI_BITFIELDS, false, {0xF800, 0x07E0, 0x001F}},
         false},
        {"8-bit picture, 8-bit screen", 8, {"", 40, 8, BI_RGB}, false},
        {"8-bit picture, true-colour screen", 32, {"", 40, 8, BI_RGB}, false},
        {"4-bit picture, true-colour screen", 32, {"", 40, 4, BI_RGB}, false},
        {"1-bit picture, 8-bit screen", 8, {"", 40, 1, BI_RGB}, false},
        {"24-bit picture, 8-bit screen", 8, {"", 40, 24, BI_RGB}, true},
        {"24-bit picture, 4-bit screen", 4, {"", 40, 24, BI_RGB}, true},
        {"16-bit bit fields, 8-bit screen", 8, {"", 40, 16, BI_BITFIELDS, false, {0xF800, 0x07E0, 0x001F}}, true},
        {"8-bit picture, 4-bit screen", 4, {"", 40, 8, BI_RGB}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A source larger than the target in one direction and smaller in the other.
        const auto bitmap =
            Bitmap::FromBytes(bmp_fixtures::MakeBmp(c.format, bmp_fixtures::PatternImage(64, 2, {0x000000, 0xFFFFFF})),
                              {.screenBits = c.screenBits});
        const RecordedDraw recorded = RecordDraw(*bitmap, RECT{7, 9, 7 + 30, 9 + 20});

        if (!c.halftone) {
            EXPECT_EQ(0, recorded.draws);
            EXPECT_TRUE(recorded.modes.empty());
            ASSERT_EQ(1, recorded.sampledDraws);
            EXPECT_EQ(7, recorded.sampled.xDest);
            EXPECT_EQ(9, recorded.sampled.yDest);
            EXPECT_EQ(30, recorded.sampled.cxSrc);
            EXPECT_EQ(20, recorded.sampled.cySrc);
            continue;
        }
        EXPECT_EQ(0, recorded.sampledDraws);
        ASSERT_EQ(1, recorded.draws);
        EXPECT_EQ(HALFTONE, recorded.modeAtDraw);
        EXPECT_EQ(static_cast<DWORD>(BLACKONWHITE), recorded.modes.back());  // a new DC's mode, put back
        EXPECT_EQ(7, recorded.draw.xDest);
        EXPECT_EQ(9, recorded.draw.yDest);
        EXPECT_EQ(30, recorded.draw.cxDest);
        EXPECT_EQ(20, recorded.draw.cyDest);
        EXPECT_EQ(0, recorded.draw.xSrc);
        EXPECT_EQ(0, recorded.draw.ySrc);
        EXPECT_EQ(30, recorded.draw.cxSrc);  // the sampled target, not the 64 x 2 picture
        EXPECT_EQ(20, recorded.draw.cySrc);
        EXPECT_EQ(static_cast<DWORD>(SRCCOPY), recorded.draw.dwRop);
        EXPECT_EQ(static_cast<DWORD>(DIB_RGB_COLORS), recorded.draw.iUsageSrc);
    }
}

TEST_F(PictureSeams, DrawingLeavesTheDeviceContextAsItWas) {
    for (int screenBits : {32, 8}) {
        SCOPED_TRACE(screenBits);
        const base::MemoryDc memory(CreateCompatibleDC(nullptr));
        const HDC dc = memory.Get();
        const base::GdiObject<HBITMAP> target(CreateCompatibleBitmap(dc, 8, 8));
        base::SelectedObject drawnOn(dc, target.Get());
        SetStretchBltMode(dc, BLACKONWHITE);
        SetBrushOrgEx(dc, 3, 5, nullptr);

        Stripes24(screenBits)->Draw(dc, RECT{0, 0, 8, 8});

        EXPECT_EQ(BLACKONWHITE, GetStretchBltMode(dc));
        POINT origin{};
        GetBrushOrgEx(dc, &origin);
        EXPECT_EQ(3, origin.x);
        EXPECT_EQ(5, origin.y);
    }
}

// A picture whose DIB is still empty, as a JPEG before its decode.
class EmptyPicture : public graphics::Picture {
public:
    int Width() const override { return 4; }
    int Height() const override { return 3; }
    void Draw(HDC dc, const RECT& dest) override { graphics::StretchDib(dc, dest, graphics::Dib{}, Drawing()); }
};

TEST_F(PictureSeams, AnEmptyDibDrawsNothing) {
    EmptyPicture picture;
    const Image drawn = Render(picture);
    for (std::uint32_t pixel : drawn.pixels) EXPECT_EQ(Hex(bmp_fixtures::kBackground), Hex(pixel));
}

}  // namespace
