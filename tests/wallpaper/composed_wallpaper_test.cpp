// The composed wallpaper against the real registry, file system and GDI of the
// platform: the monitors are given as a list, so the file of any layout is made and
// read back on the tests' one-monitor display. Each monitor's rectangle holds its own
// picture, the gaps are black, the values tell the system to span the file (or, on
// Windows 7, to tile it from the primary monitor), the same change again writes
// nothing and a picture that cannot be read leaves everything as it was.
//
// WallpaperOnMonitors runs on the display the run has: the ordinary one-monitor
// desktop, or the layouts of tests/monitors/with_monitors.sh, which names the layout
// in ZORVANE_MONITORS. What the tests expect of the file follows the version the
// system reports (Wine's default, or Windows 7 or 10 as with_monitors.sh --windows
// asks, named in ZORVANE_WINDOWS).
#include <gtest/gtest.h>

#include <windows.h>
#include <versionhelpers.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <jerror.h>

#include "base/dib_row.h"
#include "base/exception.h"
#include "base/handles.h"
#include "bmp_maker.h"
#include "canvas.h"
#include "desktop_values.h"
#include "exif_maker.h"
#include "graphics/bitmap.h"
#include "jpeg_encoder.h"
#include "monitor_print.h"
#include "test_support.h"
#include "wallpaper/composed_wallpaper.h"
#include "wallpaper/wallpaper.h"

namespace testing_support {
namespace {

using Bytes = std::vector<std::uint8_t>;
using wallpaper::FileLayout;
using wallpaper::MonitorArea;
using wallpaper::WallpaperFit;
using wallpaper::WallpaperLook;

const graphics::PictureOptions kOptions;

constexpr std::uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFF, kYellow = 0xFFFF00;

bool IsFileThere(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// How the file must lie over several monitors on the system the run has: spanned from
// Windows 8 on, tiled from the primary monitor before (the version as the system
// reports it to a program without a manifest: Wine's default, or what
// with_monitors.sh --windows asked for).
FileLayout ExpectedLayout() { return IsWindows8OrGreater() ? FileLayout::Span : FileLayout::TiledFromPrimary; }

// A COLORREF (what the picture makers take) of a 0xRRGGBB colour.
COLORREF Ref(std::uint32_t rrggbb) { return RGB(rrggbb >> 16 & 0xFF, rrggbb >> 8 & 0xFF, rrggbb & 0xFF); }

// A 24-bit BMP of upright stripes, each `width` / colours.size() wide.
Bytes StripesBmp(int width, int height, const std::vector<std::uint32_t>& colours) {
    Image image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(colours[static_cast<std::size_t>(x) * colours.size() / width]);
    return MakeBmp({"24-bit", 40, 24, kBmpRgb}, image);
}

// The wallpaper file read back: 24 bits per pixel, rows bottom-up in the file.
class FilePixels {
public:
    explicit FilePixels(const std::string& path) : bmp_(graphics::Bitmap::LoadFromFile(path)) {}
    int Width() const { return bmp_->Width(); }
    int Height() const { return bmp_->Height(); }
    int BitsPerPixel() const { return bmp_->BitsPerPixel(); }
    // The pixel at x, y (from the top) as 0xRRGGBB.
    std::uint32_t At(int x, int y) const {
        const std::uint64_t stride = base::DibRowStride(static_cast<std::uint64_t>(Width()), 24);
        const std::uint8_t* p =
            bmp_->GetDib().bits.data() + stride * static_cast<std::uint64_t>(Height() - 1 - y) + 3 * std::size_t(x);
        return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }

private:
    std::unique_ptr<graphics::Bitmap> bmp_;
};

// A rectangle of the file and the colour every pixel in it has.
struct Region {
    RECT rect;
    std::uint32_t colour;
};

// Every pixel of each region has its colour, each channel within `tolerance`; the
// first pixel that does not is named. The regions of a case cover the whole file.
void ExpectRegions(const FilePixels& file, const std::vector<Region>& regions, int tolerance = 0) {
    long long covered = 0;
    for (const Region& r : regions) {
        covered += static_cast<long long>(r.rect.right - r.rect.left) * (r.rect.bottom - r.rect.top);
        for (int y = r.rect.top; y < r.rect.bottom; ++y)
            for (int x = r.rect.left; x < r.rect.right; ++x) {
                const testing::AssertionResult same = Near(RgbOf(file.At(x, y)), RgbOf(r.colour), tolerance);
                if (!same) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " of the region {" << r.rect.left << "," << r.rect.top
                                  << "," << r.rect.right << "," << r.rect.bottom << "}: " << same.message();
                    return;
                }
            }
    }
    EXPECT_EQ(covered, static_cast<long long>(file.Width()) * file.Height()) << "the regions cover the file";
}

// A tenth of the layout "three" of tests/monitors: the primary monitor (128 x 102)
// not the largest, a 192 x 108 one at negative x and a portrait 108 x 192 to the
// right, in ListMonitors' order. Bounding box (-192,0)-(236,192): 428 x 192.
const MonitorArea kPrimary{0, 0, 128, 102, true};
const MonitorArea kLeft{-192, 0, 0, 108, false};
const MonitorArea kPortrait{128, 0, 236, 192, false};
const std::vector<MonitorArea> kThree{kPrimary, kLeft, kPortrait};
constexpr int kThreeWidth = 428, kThreeHeight = 192;

// Where a monitor of kThree begins in the file across: spanned, the virtual screen's
// left is the file's; tiled, the primary monitor's left is, and what lies left of it
// is found at the file's right end.
int FileLeft(const MonitorArea& m) {
    if (ExpectedLayout() == FileLayout::Span) return m.left + 192;
    return m.left < 0 ? m.left + kThreeWidth : m.left;
}

// The regions of a monitor of kThree showing `colour` in rows [top, bottom) of its
// own, black above and below and down to the file's bottom.
std::vector<Region> MonitorRows(const MonitorArea& m, int top, int bottom, std::uint32_t colour) {
    const int left = FileLeft(m), right = left + m.Width();
    return {{{left, 0, right, top}, kBlack},
            {{left, top, right, bottom}, colour},
            {{left, bottom, right, kThreeHeight}, kBlack}};
}

std::vector<Region> Joined(std::initializer_list<std::vector<Region>> parts) {
    std::vector<Region> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The values a composed change of several monitors leaves.
void ExpectSeveralMonitorValues() {
    const bool tiled = ExpectedLayout() == FileLayout::TiledFromPrimary;
    EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue(tiled ? "0" : "22"));
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue(tiled ? "1" : "0"));
}

// A file of width x height at 24 bits per pixel: rows padded to 4 bytes, no more, and
// within the bound of 1.05 times the 24-bit pixels and the headers.
void ExpectFileSize(const std::string& path, int width, int height) {
    const std::uint64_t size = ReadFileBytes(path).size();
    const std::uint64_t exact = 54 + base::DibRowStride(static_cast<std::uint64_t>(width), 24) * height;
    EXPECT_EQ(size, exact);
    EXPECT_LE(static_cast<double>(size), 1.05 * 3.0 * width * height + 54);
}

// Every test starts from a known desktop: style "7", tile "5" (values the program
// never writes) and a former wallpaper of the test's own; the guard puts the real
// ones back. A change of one monitor first puts back a tile value an earlier test's
// tiled change left this process noting.
class ComposedWallpaperTest : public testing::Test {
protected:
    void SetUp() override {
        former_ = dir_.AddFile("former.bmp", SolidBmp(4, 4, RGB(10, 20, 30)));
        wallpaper::ApplyWallpaper({former_}, {{0, 0, 4, 4, true}}, {WallpaperFit::Fill}, kOptions);
        RemovePath(DesktopGuard::SystemFile());
        WriteDesktopValue("WallpaperStyle", TextValue("7"));
        WriteDesktopValue("TileWallpaper", TextValue("5"));
        SetSystemWallpaper(former_);
        ASSERT_EQ(SystemWallpaper(), former_);
    }

    void ExpectDesktopUnchanged() {
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
        EXPECT_EQ(SystemWallpaper(), former_);
    }

    DesktopGuard guard_;
    TempDir dir_;
    std::string former_;
};

// The system version the run asked for (ZORVANE_WINDOWS, from with_monitors.sh
// --windows) is the one the system reports, so the tests below check the layout that
// version has; and the program reads it as such.
TEST_F(ComposedWallpaperTest, TheSystemSpansFromWindows8On) {
    if (const char* asked = std::getenv("ZORVANE_WINDOWS"); asked && *asked) {
        const std::string windows = asked;
        EXPECT_TRUE(IsWindows7OrGreater()) << "Windows " << windows;
        EXPECT_EQ(IsWindows8OrGreater(), windows != "7") << "Windows " << windows;
    }
    EXPECT_EQ(wallpaper::SystemSpansWallpaper(), ExpectedLayout() == FileLayout::Span);
    EXPECT_EQ(wallpaper::WallpaperFileLayout(1), FileLayout::Span);
    EXPECT_EQ(wallpaper::WallpaperFileLayout(3), ExpectedLayout());
}

TEST_F(ComposedWallpaperTest, EachMonitorHoldsItsOwnPictureAndTheGapsAreBlack) {
    const std::string redJpeg = dir_.AddFile("красный.jpg", SolidJpeg(300, 200, Ref(kRed)));
    const std::string greenBmp = dir_.AddFile("green.bmp", SolidBmp(17, 60, Ref(kGreen)));
    const std::string blueJpeg = dir_.AddFile("blue.jpeg", SolidJpeg(2000, 1500, Ref(kBlue)));
    const std::string whiteBmp = dir_.AddFile("white.BMP", SolidBmp(640, 480, Ref(kWhite)));
    const std::string yellowBmp = dir_.AddFile("yellow.bmp", SolidBmp(3, 3, Ref(kYellow)));
    struct Case {
        const char* what;
        std::vector<std::string> pictures;  // for kPrimary, kLeft, kPortrait
        std::vector<std::uint32_t> colours;
        WallpaperLook look;
        int tolerance;
    } cases[] = {
        {"stretched, BMPs",
         {whiteBmp, greenBmp, yellowBmp},
         {kWhite, kGreen, kYellow},
         {WallpaperFit::Stretch, false, true},
         0},
        {"filled, BMPs",
         {yellowBmp, whiteBmp, greenBmp},
         {kYellow, kWhite, kGreen},
         {WallpaperFit::Fill, false, true},
         0},
        {"filled, JPEGs among them",
         {redJpeg, greenBmp, blueJpeg},
         {kRed, kGreen, kBlue},
         {WallpaperFit::Fill, false, true},
         6},
        {"stretched, JPEGs",
         {blueJpeg, redJpeg, whiteBmp},
         {kBlue, kRed, kWhite},
         {WallpaperFit::Stretch, false, true},
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wallpaper::ApplyWallpaper(c.pictures, kThree, c.look, kOptions), DesktopGuard::SystemFile());
        EXPECT_EQ(SystemWallpaper(), DesktopGuard::SystemFile());
        ExpectSeveralMonitorValues();
        ExpectFileSize(DesktopGuard::SystemFile(), kThreeWidth, kThreeHeight);
        const FilePixels file(DesktopGuard::SystemFile());
        ASSERT_EQ(file.Width(), kThreeWidth);
        ASSERT_EQ(file.Height(), kThreeHeight);
        EXPECT_EQ(file.BitsPerPixel(), 24);
        ExpectRegions(file,
                      Joined({MonitorRows(kPrimary, 0, 102, c.colours[0]), MonitorRows(kLeft, 0, 108, c.colours[1]),
                              MonitorRows(kPortrait, 0, 192, c.colours[2])}),
                      c.tolerance);
        EXPECT_FALSE(IsFileThere(DesktopGuard::SystemFile() + ".tmp"));
    }
}

// One picture on every monitor, fitted to each monitor's own shape: bars of black
// above and below it where the monitor is taller than the picture.
TEST_F(ComposedWallpaperTest, OnePictureOnEveryMonitorFittedToEachShape) {
    const std::string picture = dir_.AddFile("wide.bmp", SolidBmp(200, 100, Ref(kGreen)));
    for (bool perMonitor : {false, true}) {
        SCOPED_TRACE(perMonitor ? "named for every monitor" : "one picture");
        const std::vector<std::string> pictures =
            perMonitor ? std::vector<std::string>{picture, picture, picture} : std::vector<std::string>{picture};
        wallpaper::ApplyWallpaper(pictures, kThree, {WallpaperFit::Fit, false, perMonitor}, kOptions);
        ExpectSeveralMonitorValues();
        // 2:1 on 128 x 102: 128 x 64 from row 19; on 192 x 108: 192 x 96 from row 6; on
        // 108 x 192: 108 x 54 from row 69.
        ExpectRegions(FilePixels(DesktopGuard::SystemFile()),
                      Joined({MonitorRows(kPrimary, 19, 83, kGreen), MonitorRows(kLeft, 6, 102, kGreen),
                              MonitorRows(kPortrait, 69, 123, kGreen)}));
    }
}

// How each fit places a picture of three upright stripes (red, green, blue, 100
// pixels each) on one monitor and on two.
TEST_F(ComposedWallpaperTest, FillCutsFitShowsWholeStretchDistortsRealSizeCentres) {
    const std::string stripes = dir_.AddFile("stripes.bmp", StripesBmp(300, 100, {kRed, kGreen, kBlue}));
    const std::string small = dir_.AddFile("small.bmp", StripesBmp(90, 50, {kRed, kGreen, kBlue}));
    const std::string white = dir_.AddFile("white.bmp", SolidBmp(10, 10, Ref(kWhite)));
    const MonitorArea one{0, 0, 150, 100, true}, second{150, 0, 300, 100, false};
    struct Case {
        const char* what;
        std::vector<MonitorArea> monitors;
        std::vector<std::string> pictures;
        WallpaperLook look;
        int width, height;
        std::vector<Region> regions;
    } cases[] = {
        {"fill on one monitor: the middle, the sides cut",
         {one},
         {stripes},
         {WallpaperFit::Fill},
         150,
         100,
         {{{0, 0, 25, 100}, kRed}, {{25, 0, 125, 100}, kGreen}, {{125, 0, 150, 100}, kBlue}}},
        {"fit on one monitor: all of it, black above and below",
         {one},
         {stripes},
         {WallpaperFit::Fit},
         150,
         100,
         {{{0, 0, 150, 25}, kBlack},
          {{0, 25, 50, 75}, kRed},
          {{50, 25, 100, 75}, kGreen},
          {{100, 25, 150, 75}, kBlue},
          {{0, 75, 150, 100}, kBlack}}},
        {"stretched per monitor: squeezed to each",
         {one, second},
         {stripes, white},
         {WallpaperFit::Stretch, false, true},
         300,
         100,
         {{{0, 0, 50, 100}, kRed},
          {{50, 0, 100, 100}, kGreen},
          {{100, 0, 150, 100}, kBlue},
          {{150, 0, 300, 100}, kWhite}}},
        {"real size per monitor: centred, black around",
         {one, second},
         {small, stripes},
         {WallpaperFit::Fill, true, true},
         300,
         100,
         {{{0, 0, 30, 100}, kBlack},
          {{30, 0, 120, 25}, kBlack},
          {{30, 25, 60, 75}, kRed},
          {{60, 25, 90, 75}, kGreen},
          {{90, 25, 120, 75}, kBlue},
          {{30, 75, 120, 100}, kBlack},
          {{120, 0, 150, 100}, kBlack},
          // 300 wide on 150: the middle 150 columns, from the picture's 75th.
          {{150, 0, 175, 100}, kRed},
          {{175, 0, 275, 100}, kGreen},
          {{275, 0, 300, 100}, kBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wallpaper::ApplyWallpaper(c.pictures, c.monitors, c.look, kOptions);
        ExpectFileSize(DesktopGuard::SystemFile(), c.width, c.height);
        ExpectRegions(FilePixels(DesktopGuard::SystemFile()), c.regions);
        if (c.monitors.size() == 1) {
            // The file has the monitor's size: stretched, and the tile value left alone.
            EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("2"));
            EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
        }
    }
}

// A phone photo stored lying on its side with the Exif orientation 6 is placed
// upright: the stored left half (red) is the top.
TEST_F(ComposedWallpaperTest, PhotosAreTurnedUprightByTheirOrientation) {
    const Bytes stored = EncodeJpeg(80, 40, 3, [](int, unsigned char* row) {
        for (int x = 0; x < 80; ++x) {
            row[3 * x] = x < 40 ? 255 : 0;  // R, G, B
            row[3 * x + 1] = 0;
            row[3 * x + 2] = x < 40 ? 0 : 255;
        }
    });
    const ExifSegment exif = MakeExifSegment({.orientation = 6});
    const std::string photo = dir_.AddFile("upright.jpg", WithApp1(stored, exif.payload));
    wallpaper::ApplyWallpaper({photo}, {{0, 0, 40, 80, true}}, {WallpaperFit::Fit}, kOptions);
    const FilePixels file(DesktopGuard::SystemFile());
    ASSERT_EQ(file.Width(), 40);
    ASSERT_EQ(file.Height(), 80);
    // Away from the seam, where the JPEG's blocks blur the two colours.
    for (int y : {0, 10, 30})
        for (int x : {0, 20, 39}) EXPECT_TRUE(Near(RgbOf(file.At(x, y)), RgbOf(kRed), 12)) << x << "," << y;
    for (int y : {50, 70, 79})
        for (int x : {0, 20, 39}) EXPECT_TRUE(Near(RgbOf(file.At(x, y)), RgbOf(kBlue), 12)) << x << "," << y;
}

void Touch(const std::string& path) {
    const base::FileHandle file(
        CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    FILETIME time{};
    GetSystemTimeAsFileTime(&time);
    SetFileTime(file.Get(), nullptr, nullptr, &time);
}

// The same pictures on the same monitors in the same look write nothing; any
// difference in what the file was made from, or in the file itself, makes it anew.
TEST_F(ComposedWallpaperTest, TheSameChangeAgainWritesNothing) {
    const std::string a = dir_.AddFile("a.bmp", SolidBmp(30, 20, Ref(kRed)));
    const std::string b = dir_.AddFile("b.jpg", SolidJpeg(40, 30, Ref(kBlue)));
    const std::string c = dir_.AddFile("c.bmp", SolidBmp(20, 30, Ref(kGreen)));
    const WallpaperLook fill{WallpaperFit::Fill, false, true};
    std::vector<MonitorArea> moved = kThree;
    moved[2] = {128, 0, 320, 108, false};  // the portrait monitor turned to landscape
    struct Step {
        const char* what;
        std::function<void()> before;
        std::vector<std::string> pictures;
        const std::vector<MonitorArea>& monitors;
        WallpaperLook look;
        bool rewritten;
    } steps[] = {
        {"first change", [] {}, {a, b, c}, kThree, fill, true},
        {"the same again", [] {}, {a, b, c}, kThree, fill, false},
        {"another wallpaper meanwhile", [&] { SetSystemWallpaper(former_); }, {a, b, c}, kThree, fill, false},
        {"the values changed meanwhile",
         [] { WriteDesktopValue("WallpaperStyle", TextValue("7")); },
         {a, b, c},
         kThree,
         fill,
         false},
        {"the pictures on other monitors", [] {}, {b, a, c}, kThree, fill, true},
        {"fitted now", [] {}, {b, a, c}, kThree, {WallpaperFit::Fit, false, true}, true},
        {"the same, fitted", [] {}, {b, a, c}, kThree, {WallpaperFit::Fit, false, true}, false},
        {"a monitor turned", [] {}, {b, a, c}, moved, {WallpaperFit::Fit, false, true}, true},
        {"the same on the new layout", [] {}, {b, a, c}, moved, {WallpaperFit::Fit, false, true}, false},
        {"a picture written since", [&] { Touch(a); }, {b, a, c}, moved, {WallpaperFit::Fit, false, true}, true},
        {"conv.bmp written over",
         [] { Touch(DesktopGuard::SystemFile()); },
         {b, a, c},
         moved,
         {WallpaperFit::Fit, false, true},
         true},
        {"conv.bmp removed",
         [] { RemovePath(DesktopGuard::SystemFile()); },
         {b, a, c},
         moved,
         {WallpaperFit::Fit, false, true},
         true},
        {"settled", [] {}, {b, a, c}, moved, {WallpaperFit::Fit, false, true}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.before();
        const std::optional<FileState> before = StateOf(DesktopGuard::SystemFile());
        const Bytes bytesBefore = before ? ReadFileBytes(DesktopGuard::SystemFile()) : Bytes{};
        Sleep(30);  // a rewrite now has another last-write time
        EXPECT_EQ(wallpaper::ApplyWallpaper(s.pictures, s.monitors, s.look, kOptions), DesktopGuard::SystemFile());
        // The values and the system call as at every change.
        ExpectSeveralMonitorValues();
        EXPECT_EQ(SystemWallpaper(), DesktopGuard::SystemFile());
        const std::optional<FileState> after = StateOf(DesktopGuard::SystemFile());
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(before != after, s.rewritten);
        if (!s.rewritten) {
            EXPECT_EQ(ReadFileBytes(DesktopGuard::SystemFile()), bytesBefore);
        }
    }
}

// A picture that cannot be read ends the change with its message before any file is
// touched: conv.bmp, the values and the wallpaper stay as they were. Of several, the
// first in the monitors' order speaks.
TEST_F(ComposedWallpaperTest, APictureThatCannotBeReadLeavesEverythingAsItWas) {
    const std::string good = dir_.AddFile("good.bmp", SolidBmp(8, 8, Ref(kRed)));
    const std::string missing = dir_.Path() + "\\нет.jpg";
    const std::string notJpeg = dir_.AddFile("text.jpg", std::string("hello, not a picture"));
    const std::string broken = dir_.AddFile("broken.bmp", Bytes{'B', 'M', 1, 2, 3});
    // A JPEG cut short: it fails as it fails the former change.
    Bytes cutBytes = SolidJpeg(64, 64, Ref(kBlue));
    cutBytes.resize(cutBytes.size() / 2);
    const std::string cut = dir_.AddFile("cut.jpg", cutBytes);
    std::string cutMessage = "(nothing thrown)";
    try {
        wallpaper::ApplyWallpaper(cut, false, kOptions);
    } catch (const base::Error& e) {
        cutMessage = e.Message();
    }
    ASSERT_EQ(cutMessage.rfind("JPEG error #", 0), 0u) << cutMessage;
    WriteDesktopValue("WallpaperStyle", TextValue("7"));
    struct Case {
        const char* what;
        std::vector<std::string> pictures;
        std::string message;
    } cases[] = {
        {"a missing file on the second monitor", {good, missing, good}, "Cannot open file " + missing},
        {"not a JPEG on the last", {good, good, notJpeg}, "JPEG error #" + std::to_string(JERR_NO_SOI)},
        {"a broken BMP before a missing file", {good, broken, missing}, "Bitmap image is not valid"},
        {"a JPEG cut short", {good, cut, good}, cutMessage},
        {"an unknown extension",
         {dir_.AddFile("p.png", SolidBmp(2, 2, 0)), good, good},
         "Unknown picture file extension (.png)"},
        {"no pictures at all", {}, "Unknown picture file extension (.)"},
    };
    for (bool earlierFile : {false, true}) {
        Bytes earlier;
        if (earlierFile) {
            // A conv.bmp made by an earlier change stays byte for byte.
            wallpaper::ApplyWallpaper({good}, kThree, {WallpaperFit::Fill}, kOptions);
            earlier = ReadFileBytes(DesktopGuard::SystemFile());
            WriteDesktopValue("WallpaperStyle", TextValue("7"));
            WriteDesktopValue("TileWallpaper", TextValue("5"));
            SetSystemWallpaper(former_);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (earlierFile ? ", over an earlier file" : ""));
            std::string message = "(nothing thrown)";
            try {
                wallpaper::ApplyWallpaper(c.pictures, kThree, {WallpaperFit::Fill, false, true}, kOptions);
            } catch (const base::Error& e) {
                message = e.Message();
            }
            EXPECT_EQ(message, c.message);
            ExpectDesktopUnchanged();
            if (earlierFile) {
                EXPECT_EQ(ReadFileBytes(DesktopGuard::SystemFile()), earlier);
            } else {
                EXPECT_FALSE(IsFileThere(DesktopGuard::SystemFile()));
            }
            EXPECT_FALSE(IsFileThere(DesktopGuard::UserFile()));
        }
    }
}

// The file goes where the former change's went: the Windows directory, else the
// per-user folder; neither names the Windows directory's file in the error.
TEST_F(ComposedWallpaperTest, WindowsDirectoryBlockedGoesToTheUserFolder) {
    const std::string picture = dir_.AddFile("a.bmp", SolidBmp(6, 4, Ref(kBlue)));
    ASSERT_TRUE(CreateDirectoryA(DesktopGuard::SystemFile().c_str(), nullptr));
    RemovePath(DesktopGuard::UserFolder());
    EXPECT_EQ(wallpaper::ApplyWallpaper({picture}, kThree, {WallpaperFit::Fit}, kOptions), DesktopGuard::UserFile());
    EXPECT_EQ(SystemWallpaper(), DesktopGuard::UserFile());
    ExpectSeveralMonitorValues();
    EXPECT_EQ(FilePixels(DesktopGuard::UserFile()).Width(), kThreeWidth);

    // Both blocked: the Windows directory's file named, nothing changed.
    WriteDesktopValue("WallpaperStyle", TextValue("7"));
    WriteDesktopValue("TileWallpaper", TextValue("5"));
    SetSystemWallpaper(former_);
    RemovePath(DesktopGuard::UserFile());
    ASSERT_TRUE(CreateDirectoryA(DesktopGuard::UserFile().c_str(), nullptr));
    std::string message = "(nothing thrown)";
    try {
        wallpaper::ApplyWallpaper({picture}, kThree, {WallpaperFit::Fill}, kOptions);
    } catch (const base::FileCreateError& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, "Cannot create file " + DesktopGuard::SystemFile());
    ExpectDesktopUnchanged();
    RemovePath(DesktopGuard::UserFolder());
}

// Looks that do not compose are the former change: the style of stretching or of
// real size, the tile value left alone, the picture's own file.
TEST_F(ComposedWallpaperTest, LooksThatDoNotComposeAreTheFormerChange) {
    const std::string picture = dir_.AddFile("a.bmp", SolidBmp(7, 3, Ref(kRed)));
    const std::string other = dir_.AddFile("b.bmp", SolidBmp(5, 5, Ref(kBlue)));
    struct Case {
        const char* what;
        std::vector<MonitorArea> monitors;
        WallpaperLook look;
        const char* style;
    } cases[] = {
        {"stretched on three monitors", kThree, {WallpaperFit::Stretch}, "2"},
        {"real size on three monitors, filled", kThree, {WallpaperFit::Fill, true}, "0"},
        {"stretched, a picture per monitor, one monitor", {kPrimary}, {WallpaperFit::Stretch, false, true}, "2"},
        {"real size, a picture per monitor, one monitor", {kPrimary}, {WallpaperFit::Fit, true, true}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wallpaper::ApplyWallpaper({picture, other}, c.monitors, c.look, kOptions),
                  DesktopGuard::SystemFile());
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue(c.style));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
        EXPECT_EQ(ReadFileBytes(DesktopGuard::SystemFile()),
                  graphics::EncodeBmp(graphics::Bitmap::LoadFromFile(picture)->GetDib()));
    }
}

// On Windows 7 a change of several monitors tiles; a later change of one monitor, or
// one that does not compose, puts the tile value back to "0". Where the system spans,
// the tile value a change of one monitor finds is left alone.
TEST_F(ComposedWallpaperTest, TheTileValueComesBackAfterATiledChange) {
    const std::string picture = dir_.AddFile("a.bmp", SolidBmp(8, 6, Ref(kGreen)));
    const bool tiled = ExpectedLayout() == FileLayout::TiledFromPrimary;
    const char* afterTiled = tiled ? "0" : "5";
    wallpaper::ApplyWallpaper({picture}, kThree, {WallpaperFit::Fill}, kOptions);
    ExpectSeveralMonitorValues();
    WriteDesktopValue("TileWallpaper", TextValue("5"));
    wallpaper::ApplyWallpaper({picture}, {kPrimary}, {WallpaperFit::Fill}, kOptions);
    EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("2"));
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue(afterTiled)) << "one monitor after several";
    WriteDesktopValue("TileWallpaper", TextValue("5"));
    wallpaper::ApplyWallpaper({picture}, {kPrimary}, {WallpaperFit::Fit}, kOptions);
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5")) << "once put back, left alone";

    for (bool realSize : {false, true}) {
        SCOPED_TRACE(realSize ? "then real size" : "then stretched");
        wallpaper::ApplyWallpaper({picture}, kThree, {WallpaperFit::Fit}, kOptions);
        WriteDesktopValue("TileWallpaper", TextValue("5"));
        wallpaper::ApplyWallpaper(picture, realSize, kOptions);
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue(realSize ? "0" : "2"));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue(afterTiled));
        WriteDesktopValue("TileWallpaper", TextValue("5"));
        wallpaper::ApplyWallpaper(picture, realSize, kOptions);
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5")) << "once put back, left alone";
    }
}

// ---- on the display the run has ----

// The layouts tests/monitors/with_monitors.sh makes, as the system lists them; with
// none named, the one-monitor desktop of the ordinary test run.
std::vector<MonitorArea> ExpectedMonitors() {
    const char* layout = std::getenv("ZORVANE_MONITORS");
    const std::map<std::string, std::vector<MonitorArea>> layouts{
        {"three", {{0, 0, 1280, 1024, true}, {-1920, 0, 0, 1080, false}, {1280, 0, 2360, 1920, false}}},
        {"two", {{0, 0, 1920, 1080, true}, {1920, 0, 3000, 1920, false}}},
    };
    if (!layout) return {{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), true}};
    const auto found = layouts.find(layout);
    if (found == layouts.end()) {
        ADD_FAILURE() << "no layout named " << layout;
        return {};
    }
    return found->second;
}

TEST(WallpaperOnMonitors, ListMonitorsGivesTheLayout) {
    const std::vector<MonitorArea> expected = ExpectedMonitors();
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), static_cast<int>(expected.size()));
    EXPECT_EQ(wallpaper::ListMonitors(), expected);
}

// The largest monitor by area, one monitor's width and height: beside a portrait
// monitor, never the widest width with the tallest height (1920 x 1920).
TEST(WallpaperOnMonitors, LargestMonitorIsTheLargestByArea) {
    const std::vector<MonitorArea> expected = ExpectedMonitors();
    ASSERT_FALSE(expected.empty());
    const MonitorArea largest = wallpaper::LargestByArea(expected);
    const graphics::PixelSize size = wallpaper::LargestMonitor();
    EXPECT_EQ(static_cast<int>(size.width), largest.Width());
    EXPECT_EQ(static_cast<int>(size.height), largest.Height());
    if (expected.size() > 1) {
        EXPECT_EQ(size.width, 1920u);
        EXPECT_EQ(size.height, 1080u);
    }
}

// A change for the monitors the system lists, end to end: each monitor's rectangle
// of the file holds its picture, the rest is black, and the values are set.
TEST(WallpaperOnMonitors, AComposedChangeCoversEveryMonitor) {
    const DesktopGuard guard;
    const TempDir dir;
    const std::vector<std::uint32_t> colours{kRed, kGreen, kBlue};
    std::vector<std::string> pictures;
    for (std::uint32_t colour : colours)
        pictures.push_back(dir.AddFile("p" + std::to_string(pictures.size()) + ".bmp", SolidBmp(64, 48, Ref(colour))));
    const std::vector<MonitorArea> monitors = wallpaper::ListMonitors();
    ASSERT_EQ(monitors, ExpectedMonitors());
    EXPECT_EQ(wallpaper::ApplyWallpaper(pictures, {}, {WallpaperFit::Fill, false, true}, kOptions),
              DesktopGuard::SystemFile());
    EXPECT_EQ(SystemWallpaper(), DesktopGuard::SystemFile());

    const wallpaper::PixelRect box = wallpaper::BoundingBox(monitors);
    ExpectFileSize(DesktopGuard::SystemFile(), static_cast<int>(box.Width()), static_cast<int>(box.Height()));
    const FilePixels file(DesktopGuard::SystemFile());
    ASSERT_EQ(file.Width(), box.Width());
    ASSERT_EQ(file.Height(), box.Height());
    const bool tiled = monitors.size() > 1 && ExpectedLayout() == FileLayout::TiledFromPrimary;
    if (monitors.size() > 1) {
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue(tiled ? "0" : "22"));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue(tiled ? "1" : "0"));
    } else {
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("2"));
    }
    // Every pixel of the virtual screen: its monitor's colour, or black between them.
    long long wrong = 0;
    for (long long y = box.top; y < box.bottom; ++y)
        for (long long x = box.left; x < box.right; ++x) {
            std::uint32_t expected = kBlack;
            for (std::size_t i = 0; i < monitors.size(); ++i)
                if (x >= monitors[i].left && x < monitors[i].right && y >= monitors[i].top && y < monitors[i].bottom)
                    expected = colours[i % colours.size()];
            const long long fx = tiled ? (x % box.Width() + box.Width()) % box.Width() : x - box.left;
            const long long fy = tiled ? (y % box.Height() + box.Height()) % box.Height() : y - box.top;
            if (file.At(static_cast<int>(fx), static_cast<int>(fy)) != expected && wrong++ < 5)
                ADD_FAILURE() << "screen pixel " << x << "," << y << " is " << std::hex << file.At(int(fx), int(fy))
                              << ", not " << expected;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace testing_support
