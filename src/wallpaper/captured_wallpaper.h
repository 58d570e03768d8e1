// The user's wallpaper as a capture notes it, and the texts that keep it in the
// settings file. Plain data and text, no system calls: the reading of the kept texts
// is built and fuzzed on its own.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wallpaper {

// The keys of the per-monitor part of a kept capture, beside its path, style and
// tile (user_wallpaper.h): the position, the number of monitors, and for each monitor
// i from 1 its identifier and its wallpaper, numbered ("Monitor1", "MonitorPath1").
inline constexpr const char* kKeptPositionKey = "Position";
inline constexpr const char* kKeptMonitorCountKey = "Monitors";
inline constexpr const char* kKeptMonitorKey = "Monitor";
inline constexpr const char* kKeptMonitorPathKey = "MonitorPath";

// The most monitors a kept capture holds; a kept count above it is no count.
inline constexpr int kMaxKeptMonitors = 64;

// One monitor's wallpaper, as the system keeps it per monitor: the monitor's device
// path, which names it from one run to the next, and the picture's full path (empty:
// no picture on that monitor).
struct MonitorWallpaper {
    std::string monitor;
    std::string path;

    bool operator==(const MonitorWallpaper&) const = default;
};

// The user's wallpaper as it was noted, for putting it back. The three desktop
// values; a value that did not exist is nothing. A path that is nothing means
// nothing was captured; an empty path is a capture like any other: the desktop
// showed no picture, only its colour, and that is what a restore brings back.
// Where the system keeps a wallpaper per monitor, also each monitor's wallpaper and
// the position the system fits them by; elsewhere no monitors and no position.
struct CapturedWallpaper {
    std::optional<std::string> path;   // "Wallpaper", expanded when stored to expand
    std::optional<std::string> style;  // "WallpaperStyle"
    std::optional<std::string> tile;   // "TileWallpaper"
    // Each monitor's wallpaper, in the order the system lists the monitors.
    std::vector<MonitorWallpaper> monitors = {};
    // The system's position (centre 0, tile 1, stretch 2, fit 3, fill 4, span 5), as
    // it gave it; nothing when not noted.
    std::optional<int> position = std::nullopt;

    bool Captured() const { return path.has_value(); }
    bool operator==(const CapturedWallpaper&) const = default;

    // The capture's path, style and tile as three lines of text (path, style, tile)
    // that keep their exact value through a settings file's profile functions: a
    // value that exists is put in angle brackets ("<2>", "<C:\a b.bmp>", "<>" for the
    // empty path), so blanks at either end and quotes survive; one that did not exist
    // is "-". Nothing captured gives three empty texts. A value holding a line break
    // cannot be kept in one line: it gives three empty texts too.
    std::array<std::string, 3> ToTexts() const;
    // Back from those texts, without monitors or position. Nothing captured when the
    // path is not a kept value (an empty text, as a missing key reads, included) or
    // when either value is in neither form.
    static CapturedWallpaper FromTexts(const std::string& path, const std::string& style, const std::string& tile);

    // The per-monitor part as keys and their texts, in this order: "Position" (the
    // number in decimal) when one was noted; "Monitors" (their number, decimal) when
    // any were; then "Monitor<i>" and "MonitorPath<i>" for each, i from 1, each value
    // in angle brackets as above. Nothing when neither was noted, and nothing either
    // when a monitor's identifier is empty or it or its path holds a line break, or
    // there are more than
    // kMaxKeptMonitors monitors, or the position is negative: the per-monitor part
    // cannot be kept then, and the path, style and tile are kept alone.
    std::vector<std::pair<std::string, std::string>> MonitorTexts() const;
    // Reads the per-monitor part back into this capture from the texts of its keys
    // (`text` gives a key's text, an empty one for a missing key) and replaces what
    // it held. A missing "Position" is no position, a missing "Monitors" no monitors:
    // a capture kept without them, as before monitors were kept, has neither. Any
    // malformed text (a position or count that is not plain decimal digits, a count
    // above kMaxKeptMonitors, a monitor's identifier or path not in angle brackets,
    // an empty identifier) drops the whole per-monitor part: no monitors, no
    // position, and false returned. The path, style and tile stay as they are.
    bool ReadMonitorTexts(const std::function<std::string(const std::string& key)>& text);
};

}  // namespace wallpaper
