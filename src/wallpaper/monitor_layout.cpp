/*
 * Geometry for the composed wallpaper, computed in 64-bit integers. PicturePlace gives each
 * picture's rectangle on its monitor, by fit or at real size. MonitorInFile maps that monitor
 * either to one piece of the file or, when tiled, to the pieces that Repeats cuts at each multiple
 * of the virtual screen's size. ComposesWallpaper and PicturesPerChange decide whether a change
 * needs composing and how many pictures it takes.
 */
#include "wallpaper/monitor_layout.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace wallpaper {
namespace {

// A picture per monitor counts only with more than one monitor.
bool Several(const WallpaperLook& look, std::size_t monitorCount) { return look.perMonitor && monitorCount > 1; }

// a / b rounded down, for any signs (b > 0).
long long FloorDiv(long long a, long long b) { return a / b - (a % b != 0 && a < 0 ? 1 : 0); }

// side * num / den rounded to the nearest, held between 1 and kLongestPlacedSide. The
// product stays in 64 bits: side, num and den are each below 2^31.
long long Scaled(long long side, long long num, long long den) {
    // Adding den / 2 rounds halves up: Scaled(5, 1, 2) is (5 + 1) / 2 = 3.
    return std::clamp((side * num + den / 2) / den, 1LL, kLongestPlacedSide);
}

// The parts of [begin, end) in each repeat of `period` units from 0, as (start, end,
// start within its repeat).
std::vector<std::tuple<long long, long long, long long>> Repeats(long long begin, long long end, long long period) {
    std::vector<std::tuple<long long, long long, long long>> parts;
    // Each pass ends at the next multiple of the period or at end, so the period must be positive.
    // With period 3840, [-1920, 0) is one part, in repeat -1, starting at 1920 within it.
    for (long long at = begin; at < end;) {
        const long long repeat = FloorDiv(at, period);
        const long long stop = std::min(end, (repeat + 1) * period);
        parts.emplace_back(at, stop, at - repeat * period);
        at = stop;
    }
    return parts;
}

}  // namespace

bool ComposesWallpaper(const WallpaperLook& look, std::size_t monitorCount) {
    // One picture at real size is not composed; several are.
    if (look.realSize) return Several(look, monitorCount);
    // Only a single stretched picture is left uncomposed.
    return look.fit != WallpaperFit::Stretch || Several(look, monitorCount);
}

std::size_t PicturesPerChange(const WallpaperLook& look, std::size_t monitorCount) {
    return Several(look, monitorCount) ? monitorCount : 1;
}

void SortMonitors(std::vector<MonitorArea>& monitors) {
    std::stable_sort(monitors.begin(), monitors.end(), [](const MonitorArea& a, const MonitorArea& b) {
        // !primary puts the primary first, since false sorts before true; stability keeps full
        // ties in list order.
        return std::tuple(!a.primary, a.left, a.top) < std::tuple(!b.primary, b.left, b.top);
    });
}

MonitorArea LargestByArea(const std::vector<MonitorArea>& monitors) {
    MonitorArea largest;
    bool found = false;
    for (const MonitorArea& monitor : monitors)
        if (!found || monitor.Area() > largest.Area()) {
            largest = monitor;
            found = true;
        }
    return largest;
}

PixelRect BoundingBox(const std::vector<MonitorArea>& monitors) {
    if (monitors.empty()) return {};
    PixelRect box{monitors.front().left, monitors.front().top, monitors.front().right, monitors.front().bottom};
    for (const MonitorArea& m : monitors) {
        box.left = std::min<long long>(box.left, m.left);
        box.top = std::min<long long>(box.top, m.top);
        box.right = std::max<long long>(box.right, m.right);
        box.bottom = std::max<long long>(box.bottom, m.bottom);
    }
    return box;
}

PixelRect PicturePlace(long long width, long long height, const MonitorArea& monitor, const WallpaperLook& look) {
    width = std::clamp(width, 1LL, kLongestPlacedSide);
    height = std::clamp(height, 1LL, kLongestPlacedSide);
    // A monitor whose right lies before its left counts as 0 wide, and likewise down.
    const long long across = std::max(0, monitor.Width()), down = std::max(0, monitor.Height());
    long long w = width, h = height;
    if (!look.realSize) {
        switch (look.fit) {
        case WallpaperFit::Stretch: return {monitor.left, monitor.top, monitor.right, monitor.bottom};
        case WallpaperFit::Fill:
        case WallpaperFit::Fit: {
            // The picture relatively wider than the monitor: width / height > across / down.
            const bool wider = width * down > across * height;
            // Fill takes the monitor's side across the picture's shorter way, Fit its longer.
            if (wider == (look.fit == WallpaperFit::Fill)) {
                // A monitor of zero height still gets a picture 1 pixel high, so Scaled never
                // scales to 0.
                h = std::max(down, 1LL);
                w = Scaled(width, h, height);
            } else {
                w = std::max(across, 1LL);
                h = Scaled(height, w, width);
            }
            break;
        }
        }
    }
    // FloorDiv keeps the rounding downward when the picture is larger than the monitor and the
    // difference is negative: -361 gives -181.
    const long long left = monitor.left + FloorDiv(across - w, 2);
    const long long top = monitor.top + FloorDiv(down - h, 2);
    return {left, top, left + w, top + h};
}

std::vector<FilePiece> MonitorInFile(const MonitorArea& monitor, const PixelRect& virtualScreen, FileLayout layout) {
    std::vector<FilePiece> pieces;
    // The empty virtual-screen check also keeps the period passed to Repeats positive.
    if (monitor.Width() <= 0 || monitor.Height() <= 0 || virtualScreen.Empty()) return pieces;
    const PixelRect screen{monitor.left, monitor.top, monitor.right, monitor.bottom};
    if (layout == FileLayout::Span) {
        // Spanned, the file's origin is the virtual screen's top-left, so screen coordinates shift
        // by it.
        pieces.push_back({screen,
                          {screen.left - virtualScreen.left, screen.top - virtualScreen.top,
                           screen.right - virtualScreen.left, screen.bottom - virtualScreen.top}});
        return pieces;
    }
    // Rows are outer and columns inner, so a monitor straddling both row 0 and column 0 of the
    // primary gives four pieces, the upper row first.
    for (const auto& [top, bottom, fileTop] : Repeats(screen.top, screen.bottom, virtualScreen.Height()))
        for (const auto& [left, right, fileLeft] : Repeats(screen.left, screen.right, virtualScreen.Width()))
            pieces.push_back(
                {{left, top, right, bottom}, {fileLeft, fileTop, fileLeft + (right - left), fileTop + (bottom - top)}});
    return pieces;
}

}  // namespace wallpaper
