#include "wallpaper/wallpaper.h"

#include <windows.h>

#include "base/handles.h"

namespace wallpaper {

std::optional<std::string> CaptureWallpaper() {
    base::RegistryKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return std::nullopt;
    char path[MAX_PATH] = {};
    DWORD size = sizeof path - 1;
    RegQueryValueExA(key.Get(), "Wallpaper", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
    path[sizeof path - 1] = '\0';
    return std::string(path);
}

}  // namespace wallpaper
