// Captured wallpapers in test messages. Every test file that compares them includes
// this, so that the one printer the linker keeps is this one.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "wallpaper/captured_wallpaper.h"

namespace wallpaper {

inline void PrintTo(const CapturedWallpaper& c, std::ostream* out) {
    const auto text = [](const std::optional<std::string>& v) { return v ? "<" + *v + ">" : std::string("-"); };
    *out << "{" << text(c.path) << ", " << text(c.style) << ", " << text(c.tile) << ", position "
         << (c.position ? std::to_string(*c.position) : "-") << ", monitors";
    for (const MonitorWallpaper& m : c.monitors) *out << " [" << m.monitor << " = " << m.path << "]";
    *out << "}";
}

}  // namespace wallpaper
