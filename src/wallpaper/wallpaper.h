// The desktop wallpaper.
#pragma once

#include <optional>
#include <string>

namespace wallpaper {

// The wallpaper file the user's desktop settings name now (the "Wallpaper" value of
// HKEY_CURRENT_USER\Control Panel\desktop), at most 259 characters of it; nothing
// when the key cannot be opened.
std::optional<std::string> CaptureWallpaper();

}  // namespace wallpaper
