// The arithmetic of a composed wallpaper, without any display: when a change
// composes, where a picture goes on a monitor for each fit, the order and the largest
// of the monitors, and where each monitor lies in a spanned or a tiled file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "monitor_print.h"
#include "wallpaper/monitor_layout.h"

namespace wallpaper {
namespace {

using Fit = WallpaperFit;

// A primary monitor of 1280 x 1024 that is not the largest, a 1920 x 1080 one at
// negative x and a portrait 1080 x 1920 one to the right, in the system's order.
const MonitorArea kPrimary{0, 0, 1280, 1024, true};
const MonitorArea kLeft{-1920, 0, 0, 1080, false};
const MonitorArea kPortrait{1280, 0, 2360, 1920, false};
const std::vector<MonitorArea> kThree{kPrimary, kLeft, kPortrait};

TEST(MonitorLayoutTest, WhenAChangeComposesAndHowManyPicturesItShows) {
    struct Case {
        WallpaperLook look;
        std::size_t monitors;
        bool composes;
        std::size_t pictures;
    } cases[] = {
        // The Part's two ways on any number of monitors: the system shows one picture.
        {{Fit::Stretch, false, false}, 1, false, 1},
        {{Fit::Stretch, false, false}, 3, false, 1},
        {{Fit::Stretch, true, false}, 1, false, 1},
        {{Fit::Stretch, true, false}, 3, false, 1},
        // Fill and fit compose whatever the count.
        {{Fit::Fill, false, false}, 1, true, 1},
        {{Fit::Fill, false, false}, 2, true, 1},
        {{Fit::Fit, false, false}, 1, true, 1},
        {{Fit::Fit, false, false}, 3, true, 1},
        // A picture per monitor composes on several monitors, stretched too.
        {{Fit::Stretch, false, true}, 1, false, 1},
        {{Fit::Stretch, false, true}, 2, true, 2},
        {{Fit::Fill, false, true}, 3, true, 3},
        {{Fit::Fit, false, true}, 1, true, 1},
        // Real size wins over the fit: composed only with a picture per monitor on several.
        {{Fit::Fill, true, false}, 1, false, 1},
        {{Fit::Fit, true, false}, 3, false, 1},
        {{Fit::Fill, true, true}, 1, false, 1},
        {{Fit::Stretch, true, true}, 2, true, 2},
        {{Fit::Fit, true, true}, 3, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fit " + std::to_string(static_cast<int>(c.look.fit)) + (c.look.realSize ? ", real size" : "") +
                     (c.look.perMonitor ? ", per monitor" : "") + ", monitors " + std::to_string(c.monitors));
        EXPECT_EQ(ComposesWallpaper(c.look, c.monitors), c.composes);
        EXPECT_EQ(PicturesPerChange(c.look, c.monitors), c.pictures);
    }
}

TEST(MonitorLayoutTest, PicturePlaceForEachFit) {
    const MonitorArea wide{0, 0, 1920, 1080, true};
    const MonitorArea small{0, 0, 100, 100, true};
    struct Case {
        const char* what;
        long long width, height;
        MonitorArea monitor;
        WallpaperLook look;
        PixelRect place;
    } cases[] = {
        {"stretch: the monitor", 6000, 4000, wide, {Fit::Stretch}, {0, 0, 1920, 1080}},
        {"stretch on a monitor at negative x", 10, 10, kLeft, {Fit::Stretch}, {-1920, 0, 0, 1080}},
        // 3:2 on 16:9: the picture is the taller one.
        {"fill 3:2 on 16:9: the width, the height overflows", 6000, 4000, wide, {Fit::Fill}, {0, -100, 1920, 1180}},
        {"fit 3:2 on 16:9: the height, bars left and right", 6000, 4000, wide, {Fit::Fit}, {150, 0, 1770, 1080}},
        {"fill 3:2 on a portrait monitor", 6000, 4000, kPortrait, {Fit::Fill}, {380, 0, 3260, 1920}},
        {"fit 3:2 on a portrait monitor", 6000, 4000, kPortrait, {Fit::Fit}, {1280, 600, 2360, 1320}},
        {"fit an upright photo at negative x", 4000, 6000, kLeft, {Fit::Fit}, {-1320, 0, -600, 1080}},
        {"fill an upright photo at negative x", 4000, 6000, kLeft, {Fit::Fill}, {-1920, -900, 0, 1980}},
        {"fill the same shape: the monitor", 192, 108, wide, {Fit::Fill}, {0, 0, 1920, 1080}},
        {"fit the same shape: the monitor", 3840, 2160, wide, {Fit::Fit}, {0, 0, 1920, 1080}},
        // Sides rounded to the nearest pixel, positions rounded down.
        {"fit 7:3 in a square: 42.86 rows give 43", 7, 3, small, {Fit::Fit}, {0, 28, 100, 71}},
        {"fill 3:7 in a square: 233.3 rows give 233", 3, 7, small, {Fit::Fill}, {0, -67, 100, 166}},
        // Real size, whatever the fit.
        {"real size, larger: centred and cut", 6000, 4000, wide, {Fit::Stretch, true}, {-2040, -1460, 3960, 2540}},
        {"real size wins over fill", 6000, 4000, wide, {Fit::Fill, true}, {-2040, -1460, 3960, 2540}},
        {"real size, smaller: centred", 100, 50, wide, {Fit::Fit, true}, {910, 515, 1010, 565}},
        {"real size, odd differences round down", 101, 51, wide, {Fit::Stretch, true}, {909, 514, 1010, 565}},
        {"real size, an odd overflow rounds down too", 1925, 1085, wide, {Fit::Stretch, true}, {-3, -3, 1922, 1082}},
        {"real size on the portrait monitor", 1080, 1080, kPortrait, {Fit::Stretch, true}, {1280, 420, 2360, 1500}},
        // Shapes far beyond any monitor stay within their bound.
        {"a hair-thin picture filled",
         1,
         2000000000,
         wide,
         {Fit::Fill},
         {0, (1080 - kLongestPlacedSide) / 2, 1920, (1080 - kLongestPlacedSide) / 2 + kLongestPlacedSide}},
        {"a hair-thin picture fitted keeps one pixel", 2000000000, 1, wide, {Fit::Fit}, {0, 539, 1920, 540}},
        {"no pixels: one", 0, 0, small, {Fit::Stretch, true}, {49, 49, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PicturePlace(c.width, c.height, c.monitor, c.look), c.place);
    }
}

TEST(MonitorLayoutTest, MonitorsInTheProgramsOrderAndTheLargestByArea) {
    std::vector<MonitorArea> listed{kPortrait, kLeft, kPrimary};
    SortMonitors(listed);
    EXPECT_EQ(listed, kThree);
    // Monitors beginning at the same left come top to bottom; the primary first always.
    const MonitorArea below{-1920, 1080, 0, 2160, false}, above{-1920, -1080, 0, 0, false};
    listed = {below, kPortrait, kLeft, above, kPrimary};
    SortMonitors(listed);
    EXPECT_EQ(listed, (std::vector<MonitorArea>{kPrimary, above, kLeft, below, kPortrait}));

    struct Case {
        const char* what;
        std::vector<MonitorArea> monitors;
        MonitorArea largest;
    } cases[] = {
        // The widest width with the tallest height would be 1920 x 1920, which no monitor has.
        {"landscape and portrait as large: the first", kThree, kLeft},
        {"a larger portrait", {kPrimary, kLeft, {1280, 0, 2480, 1920, false}}, {1280, 0, 2480, 1920, false}},
        {"the primary largest", {{0, 0, 2560, 1440, true}, kLeft}, {0, 0, 2560, 1440, true}},
        {"one monitor", {kPrimary}, kPrimary},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LargestByArea(c.monitors), c.largest);
    }
    EXPECT_EQ(BoundingBox(kThree), (PixelRect{-1920, 0, 2360, 1920}));
    EXPECT_EQ(BoundingBox({kPrimary}), (PixelRect{0, 0, 1280, 1024}));
    EXPECT_TRUE(BoundingBox({}).Empty());
}

TEST(MonitorLayoutTest, WhereEachMonitorLiesInTheFile) {
    const PixelRect three = BoundingBox(kThree);  // 4280 x 1920
    // A monitor above the primary one and one that straddles the primary's column 0
    // and row 0 (it touches the primary only at its corner, which it does not hold).
    const MonitorArea primary{0, 0, 1920, 1080, true}, above{0, -1080, 1920, 0, false};
    const MonitorArea straddling{-500, -600, 1420, 480, false};
    const PixelRect aboveBox = BoundingBox({primary, above});  // 1920 x 2160
    const PixelRect crossBox{-500, -600, 1920, 1080};          // 2420 x 1680
    struct Case {
        const char* what;
        MonitorArea monitor;
        PixelRect box;
        FileLayout layout;
        std::vector<FilePiece> pieces;
    } cases[] = {
        {"spanned: left of the primary", kLeft, three, FileLayout::Span, {{{-1920, 0, 0, 1080}, {0, 0, 1920, 1080}}}},
        {"spanned: the primary", kPrimary, three, FileLayout::Span, {{{0, 0, 1280, 1024}, {1920, 0, 3200, 1024}}}},
        {"spanned: the portrait", kPortrait, three, FileLayout::Span, {{{1280, 0, 2360, 1920}, {3200, 0, 4280, 1920}}}},
        {"tiled: the primary at the origin",
         kPrimary,
         three,
         FileLayout::TiledFromPrimary,
         {{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}}}},
        {"tiled: the portrait where it is",
         kPortrait,
         three,
         FileLayout::TiledFromPrimary,
         {{{1280, 0, 2360, 1920}, {1280, 0, 2360, 1920}}}},
        {"tiled: at negative x, at the file's right end",
         kLeft,
         three,
         FileLayout::TiledFromPrimary,
         {{{-1920, 0, 0, 1080}, {2360, 0, 4280, 1080}}}},
        {"spanned: above the primary", above, aboveBox, FileLayout::Span, {{{0, -1080, 1920, 0}, {0, 0, 1920, 1080}}}},
        {"tiled: above the primary, at the file's bottom",
         above,
         aboveBox,
         FileLayout::TiledFromPrimary,
         {{{0, -1080, 1920, 0}, {0, 1080, 1920, 2160}}}},
        {"tiled: straddling column 0 and row 0, four parts",
         straddling,
         crossBox,
         FileLayout::TiledFromPrimary,
         {{{-500, -600, 0, 0}, {1920, 1080, 2420, 1680}},
          {{0, -600, 1420, 0}, {0, 1080, 1420, 1680}},
          {{-500, 0, 0, 480}, {1920, 0, 2420, 480}},
          {{0, 0, 1420, 480}, {0, 0, 1420, 480}}}},
        {"spanned: straddling, one part",
         straddling,
         crossBox,
         FileLayout::Span,
         {{{-500, -600, 1420, 480}, {0, 0, 1920, 1080}}}},
        {"a monitor without pixels", {5, 5, 5, 9, false}, three, FileLayout::TiledFromPrimary, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<FilePiece> pieces = MonitorInFile(c.monitor, c.box, c.layout);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].screen, c.pieces[i].screen) << "piece " << i;
            EXPECT_EQ(pieces[i].file, c.pieces[i].file) << "piece " << i;
        }
    }
}

// However the monitors lie, each pixel of the file belongs to at most one monitor and
// every monitor's pixels lie within the file, spanned or tiled.
TEST(MonitorLayoutTest, MonitorsNeverOverlapInTheFile) {
    const std::vector<std::vector<MonitorArea>> layouts{
        kThree,
        {{0, 0, 1920, 1080, true}, {1920, 0, 3000, 1920, false}},
        {{0, 0, 1920, 1080, true}, {0, -1080, 1920, 0, false}, {-1280, -300, 0, 724, false}},
        {{0, 0, 1920, 1080, true}, {-500, -600, 1420, 0, false}, {1920, 200, 3200, 1224, false}},
    };
    for (const std::vector<MonitorArea>& monitors : layouts)
        for (FileLayout layout : {FileLayout::Span, FileLayout::TiledFromPrimary}) {
            SCOPED_TRACE(std::to_string(monitors.size()) + " monitors" +
                         (layout == FileLayout::Span ? ", spanned" : ", tiled"));
            const PixelRect box = BoundingBox(monitors);
            std::vector<PixelRect> taken;
            long long pixels = 0, monitorPixels = 0;
            for (const MonitorArea& m : monitors) {
                monitorPixels += m.Area();
                for (const FilePiece& piece : MonitorInFile(m, box, layout)) {
                    const PixelRect& f = piece.file;
                    EXPECT_EQ(f.Width(), piece.screen.Width());
                    EXPECT_EQ(f.Height(), piece.screen.Height());
                    EXPECT_TRUE(f.left >= 0 && f.top >= 0 && f.right <= box.Width() && f.bottom <= box.Height());
                    for (const PixelRect& t : taken)
                        EXPECT_TRUE(f.right <= t.left || t.right <= f.left || f.bottom <= t.top || t.bottom <= f.top);
                    taken.push_back(f);
                    pixels += f.Width() * f.Height();
                }
            }
            EXPECT_EQ(pixels, monitorPixels);
        }
}

}  // namespace
}  // namespace wallpaper
