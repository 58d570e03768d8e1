/*
 * Reads and writes values of the current user's desktop key, gets and sets the system wallpaper,
 * and removes files or folders by path. DesktopGuard captures the three desktop values and the
 * wallpaper when it is built and clears both conv.bmp paths. Its destructor sets the wallpaper
 * back first, then rewrites or deletes each value and clears the paths again. It removes the
 * per-user folder only if that folder did not exist when the guard was built.
 */
#include "desktop_values.h"

#include <shlobj.h>

#include "base/text.h"
#include "base/wide_path.h"
#include "test_support.h"

namespace testing_support {
namespace {

constexpr const char* kDesktop = "Control Panel\\desktop";

}  // namespace

std::optional<RegistryValue> ReadDesktopValue(const char* name) {
    return ReadRegistryValue(HKEY_CURRENT_USER, kDesktop, name);
}

void WriteDesktopValue(const char* name, const std::optional<RegistryValue>& value) {
    if (value)
        WriteRegistryValue(HKEY_CURRENT_USER, kDesktop, name, *value);
    else
        DeleteRegistryValue(HKEY_CURRENT_USER, kDesktop, name);
}

std::string SystemWallpaper() {
    wchar_t path[MAX_PATH * 2] = {};
    // The buffer starts zeroed, so a call that writes nothing yields an empty string.
    SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH * 2, path, 0);
    return base::Narrow(path);
}

void SetSystemWallpaper(const std::string& path) {
    std::wstring text = base::Widen(path);
    // SPIF_UPDATEINIFILE stores the change in the user's profile, not only in the running session.
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, text.data(), SPIF_UPDATEINIFILE);
}

void RemovePath(const std::string& path) {
    DWORD attributes = GetFileAttributesW(base::WidePath(path).c_str());
    // Nothing at the path means nothing to do, so a missing file is not an error.
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
    else
        DeleteFileW(base::WidePath(path).c_str());
}

std::string DesktopGuard::SystemFile() {
    wchar_t directory[MAX_PATH] = {};
    GetWindowsDirectoryW(directory, MAX_PATH);
    return base::Narrow(directory) + "\\conv.bmp";
}

std::string DesktopGuard::UserFolder() {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return base::Narrow(folder) + "\\Zorvane";
}

std::string DesktopGuard::UserFile() { return UserFolder() + "\\conv.bmp"; }

DesktopGuard::DesktopGuard()
    : style_(ReadDesktopValue("WallpaperStyle")),
      tile_(ReadDesktopValue("TileWallpaper")),
      wallpaper_(ReadDesktopValue("Wallpaper")),
      systemWallpaper_(SystemWallpaper()),
      userFolderExisted_(GetFileAttributesW(base::Widen(UserFolder()).c_str()) != INVALID_FILE_ATTRIBUTES) {
    // Clearing both paths before the test means any conv.bmp found later was written during it.
    RemovePath(SystemFile());
    RemovePath(UserFile());
}

DesktopGuard::~DesktopGuard() {
    // The wallpaper is set back before the values are written, so the captured values overwrite
    // whatever setting the wallpaper stored.
    SetSystemWallpaper(systemWallpaper_);
    WriteDesktopValue("WallpaperStyle", style_);
    WriteDesktopValue("TileWallpaper", tile_);
    WriteDesktopValue("Wallpaper", wallpaper_);
    RemovePath(SystemFile());
    RemovePath(UserFile());
    if (!userFolderExisted_) RemovePath(UserFolder());
}

}  // namespace testing_support
