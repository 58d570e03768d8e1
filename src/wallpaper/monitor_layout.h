// Where the pictures of a composed wallpaper go: the monitors as the system lays them
// out, how a picture is placed in a monitor's rectangle, and where that rectangle lies
// in a file spanned across the monitors or tiled from the primary one. Arithmetic
// only: nothing here asks the system.
#pragma once

#include <cstddef>
#include <vector>

namespace wallpaper {

// One monitor in the system's virtual-screen coordinates (the primary monitor's
// top-left corner is 0,0; others may lie at negative coordinates), right and bottom
// excluded.
struct MonitorArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool primary = false;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    long long Area() const { return static_cast<long long>(Width()) * Height(); }
    bool operator==(const MonitorArea&) const = default;
};

// How a picture fills a monitor: "Растянуть" (the whole picture distorted to the
// monitor's shape; the default), "Заполнить" (it covers the monitor, centred, what
// overflows is cut) and "Вписать" (the whole picture, centred, the rest black).
enum class WallpaperFit { Stretch, Fill, Fit };

// What a desktop-mode change looks like: the fit, "Реальный размер" (the picture at
// its own pixels, centred; it wins over the fit) and one picture per monitor.
struct WallpaperLook {
    WallpaperFit fit = WallpaperFit::Stretch;
    bool realSize = false;
    bool perMonitor = false;

    bool operator==(const WallpaperLook&) const = default;
};

// True when a change composes one file for every monitor. At real size only with a
// picture per monitor on several monitors (one picture at real size is what the
// system shows by itself); otherwise with a fit other than stretching, or with a
// picture per monitor on several monitors.
bool ComposesWallpaper(const WallpaperLook& look, std::size_t monitorCount);

// How many pictures a change shows: one per monitor with a picture per monitor on
// several monitors, else one.
std::size_t PicturesPerChange(const WallpaperLook& look, std::size_t monitorCount);

// The monitors in the order the program names them: the primary first, then from left
// to right, and top to bottom where two begin at the same left.
void SortMonitors(std::vector<MonitorArea>& monitors);

// The monitor with the most pixels; of several as large, the first in the list's
// order. An empty area (nothing) for an empty list.
MonitorArea LargestByArea(const std::vector<MonitorArea>& monitors);

// A rectangle of pixels, right and bottom excluded, in 64 bits: a picture placed
// over a monitor may reach far beyond it.
struct PixelRect {
    long long left = 0;
    long long top = 0;
    long long right = 0;
    long long bottom = 0;

    long long Width() const { return right - left; }
    long long Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle holding every monitor (the virtual screen); empty for none.
PixelRect BoundingBox(const std::vector<MonitorArea>& monitors);

// The sides a placed picture is held to at most: a picture of an absurd shape is
// placed as if it were at most this long (still far beyond any monitor).
inline constexpr long long kLongestPlacedSide = 1LL << 30;

// Where a picture of width x height pixels (as shown, turned upright) is drawn for a
// monitor, in the monitor's coordinates; the monitor's rectangle cuts it:
//  real size  the picture at its own pixels, centred;
//  Stretch    the monitor's rectangle;
//  Fill       scaled by the larger of the monitor's width / the picture's width and
//             its height / the picture's height, centred (it covers the monitor);
//  Fit        scaled by the smaller of the two, centred (the whole picture shows).
// Scaled sides are rounded to the nearest pixel, never below 1 nor above
// kLongestPlacedSide; centred means the picture's left (top) is the monitor's plus
// half the difference of the sides, rounded down. A picture without pixels is placed
// as a 1 x 1 one.
PixelRect PicturePlace(long long width, long long height, const MonitorArea& monitor, const WallpaperLook& look);

// How the system lays the wallpaper file over the monitors: spanned (Windows 8 and
// later, style "22": the file's top-left at the virtual screen's top-left), or tiled
// from the primary monitor (Windows 7, where spanning does not exist: the file repeats
// from the primary monitor's top-left, so a monitor at x shows the file's column
// x mod the file's width, and likewise down).
enum class FileLayout { Span, TiledFromPrimary };

// A part of a monitor as the screen shows it, and where those pixels lie in the file:
// file = screen moved by the same offset.
struct FilePiece {
    PixelRect screen;
    PixelRect file;
};

// Where a monitor's pixels lie in a file the size of `virtualScreen`: one piece when
// spanned; tiled, one piece for each part of the monitor that falls in another repeat
// of the file (a monitor that straddles the primary monitor's column 0 or row 0 lies
// in two parts of the file, or four). Pieces of no pixels are left out.
std::vector<FilePiece> MonitorInFile(const MonitorArea& monitor, const PixelRect& virtualScreen, FileLayout layout);

}  // namespace wallpaper
