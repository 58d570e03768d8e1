// The per-user desktop settings the wallpaper code reads and writes, as tests see
// them: values with their stored type and bytes, and a guard that puts them and the
// system wallpaper back after a test.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "registry.h"

namespace testing_support {

// A value of HKEY_CURRENT_USER\Control Panel\desktop as stored; nothing when absent.
std::optional<RegistryValue> ReadDesktopValue(const char* name);
// Stores the value, or deletes it when given nothing.
void WriteDesktopValue(const char* name, const std::optional<RegistryValue>& value);

// The wallpaper as the system reports it (SPI_GETDESKWALLPAPER).
std::string SystemWallpaper();
// Sets the wallpaper as a user's control panel would (stored in the profile).
void SetSystemWallpaper(const std::string& path);

// Removes a file, or a folder with everything in it, if there is one at path.
void RemovePath(const std::string& path);

// Notes "WallpaperStyle", "TileWallpaper", "Wallpaper" and the system wallpaper, and
// the conv.bmp files of the Windows directory and of the per-user folder; puts the
// values and the wallpaper back and removes those files (or folders in their place)
// when it goes.
class DesktopGuard {
public:
    DesktopGuard();
    ~DesktopGuard();
    DesktopGuard(const DesktopGuard&) = delete;
    DesktopGuard& operator=(const DesktopGuard&) = delete;

    // The two places conv.bmp goes to, as a test computes them itself.
    static std::string SystemFile();  // GetWindowsDirectoryW + "\conv.bmp"
    static std::string UserFolder();  // local application data + "\Zorvane"
    static std::string UserFile();    // UserFolder() + "\conv.bmp"

private:
    std::optional<RegistryValue> style_, tile_, wallpaper_;
    std::string systemWallpaper_;
    bool userFolderExisted_ = false;
};

}  // namespace testing_support
