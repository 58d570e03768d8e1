// The wallpaper the system keeps per monitor (its desktop wallpaper object, Windows 8
// and later), read and written through COM on the calling thread. Where the system
// has no such object (Windows 7, Wine) there is nothing to read and nothing is
// written. The program's own file is not told apart here: that is the capture's
// business (wallpaper.h).
#pragma once

#include <optional>
#include <vector>

#include "wallpaper/captured_wallpaper.h"

namespace wallpaper {

// What the system's per-monitor wallpaper holds now.
struct MonitorWallpapers {
    // Each monitor whose device path and wallpaper could be read, in the order the
    // system lists them; a monitor it lists but cannot answer for is left out.
    std::vector<MonitorWallpaper> monitors;
    // The position, when the system gave it.
    std::optional<int> position;
};

// The per-monitor wallpapers and the position; nothing when the system keeps no
// wallpaper per monitor (its object cannot be created). COM is initialised for the
// call (single-threaded apartment) and uninitialised again only when this call
// initialised it.
std::optional<MonitorWallpapers> ReadMonitorWallpapers();

// Puts per-monitor wallpapers back: the position first, when given, then each
// monitor's path in the order given (an empty path as it is). A monitor that is no
// longer there, or anything else the system refuses, is passed over without a word.
// Without the system's object nothing is done. COM as above.
void WriteMonitorWallpapers(const std::optional<int>& position, const std::vector<MonitorWallpaper>& monitors);

}  // namespace wallpaper
