/*
 * Turns a CapturedWallpaper into the texts a settings file keeps, and reads them back. Each
 * existing value is wrapped in angle brackets and a missing one is written as "-". ToTexts and
 * FromTexts carry the path, style and tile, while MonitorTexts and ReadMonitorTexts carry the
 * per-monitor part under numbered keys. Each side refuses what the other could not take: a line
 * break on the way out, anything outside these forms on the way in.
 */
#include "wallpaper/captured_wallpaper.h"

#include <initializer_list>

namespace wallpaper {
namespace {

// A kept value: in angle brackets, or "-" for one that did not exist.
std::string KeptText(const std::optional<std::string>& value) { return value ? "<" + *value + ">" : "-"; }

// At least two characters, so "<>" is the kept empty value; KeptValue relies on this when it
// strips both ends.
bool IsKeptValue(const std::string& text) { return text.size() >= 2 && text.front() == '<' && text.back() == '>'; }

std::string KeptValue(const std::string& text) { return text.substr(1, text.size() - 2); }

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// A number as the per-monitor part keeps it: decimal digits alone, at most nine (so
// it fits an int); nothing for any other text.
std::optional<int> KeptNumber(const std::string& text) {
    // Nine digits reach at most 999999999, below 2^31, so the sum cannot overflow. No sign is
    // accepted, so "-1" and "+1" give nothing, while "042" gives 42.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::array<std::string, 3> CapturedWallpaper::ToTexts() const {
    if (!Captured()) return {};
    for (const std::optional<std::string>& value : {path, style, tile})
        if (value && HasLineBreak(*value)) return {};
    return {KeptText(path), KeptText(style), KeptText(tile)};
}

CapturedWallpaper CapturedWallpaper::FromTexts(const std::string& path, const std::string& style,
                                               const std::string& tile) {
    if (!IsKeptValue(path)) return {};
    CapturedWallpaper kept{KeptValue(path), std::nullopt, std::nullopt};
    // For example ("<C:\a.bmp>", "<10>", "-") gives path C:\a.bmp, style 10 and no tile; a bare
    // "10" would drop the whole capture.
    for (auto [text, field] : {std::pair{&style, &kept.style}, std::pair{&tile, &kept.tile}}) {
        if (IsKeptValue(*text))
            *field = KeptValue(*text);
        else if (*text != "-")
            return {};
    }
    return kept;
}

std::vector<std::pair<std::string, std::string>> CapturedWallpaper::MonitorTexts() const {
    if ((position && *position < 0) || monitors.size() > static_cast<std::size_t>(kMaxKeptMonitors)) return {};
    std::vector<std::pair<std::string, std::string>> texts;
    // With position 4 and two monitors the keys come out as Position=4, Monitors=2, Monitor1,
    // MonitorPath1, Monitor2, MonitorPath2.
    if (position) texts.emplace_back(kKeptPositionKey, std::to_string(*position));
    if (!monitors.empty()) texts.emplace_back(kKeptMonitorCountKey, std::to_string(monitors.size()));
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorWallpaper& m = monitors[i];
        if (m.monitor.empty() || HasLineBreak(m.monitor) || HasLineBreak(m.path)) return {};
        const std::string number = std::to_string(i + 1);
        texts.emplace_back(kKeptMonitorKey + number, KeptText(m.monitor));
        texts.emplace_back(kKeptMonitorPathKey + number, KeptText(m.path));
    }
    return texts;
}

bool CapturedWallpaper::ReadMonitorTexts(const std::function<std::string(const std::string& key)>& text) {
    // Cleared first, so a missing "Monitors" or "Position" leaves nothing behind from an earlier
    // read.
    monitors.clear();
    position.reset();
    const auto malformed = [this] {
        monitors.clear();
        position.reset();
        return false;
    };
    if (const std::string kept = text(kKeptPositionKey); !kept.empty()) {
        position = KeptNumber(kept);
        if (!position) return malformed();
    }
    const std::string count = text(kKeptMonitorCountKey);
    // A count of "0" also passes, giving no monitors and true.
    if (count.empty()) return true;
    const std::optional<int> n = KeptNumber(count);
    if (!n || *n > kMaxKeptMonitors) return malformed();
    for (int i = 1; i <= *n; ++i) {
        const std::string number = std::to_string(i);
        const std::string monitor = text(kKeptMonitorKey + number);
        const std::string path = text(kKeptMonitorPathKey + number);
        // A size of 2 is "<>", an empty identifier; an empty path "<>" is accepted and stands for
        // a monitor without a picture.
        if (!IsKeptValue(monitor) || !IsKeptValue(path) || monitor.size() == 2) return malformed();
        monitors.push_back({KeptValue(monitor), KeptValue(path)});
    }
    return true;
}

}  // namespace wallpaper
