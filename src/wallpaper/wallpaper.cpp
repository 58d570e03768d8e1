#include "wallpaper/wallpaper.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "base/handles.h"
#include "graphics/bmp_file.h"

namespace wallpaper {
namespace {

// Writes one-character texts into the desktop settings as REG_SZ, the terminating
// zero counted. When the key cannot be opened nothing is written and nothing said.
void WriteDesktopTexts(std::initializer_list<std::pair<const char*, const char*>> values) {
    base::RegistryKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_SET_VALUE, key.Receive()) != ERROR_SUCCESS) return;
    for (const auto& [name, text] : values)
        RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1));
}

// Stores the path in the user's profile as the wallpaper; no change notice is
// broadcast. What the system answers is not looked at.
void SetSystemWallpaper(const std::string& path) {
    std::vector<char> text(path.begin(), path.end());
    text.push_back('\0');
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, text.data(), SPIF_UPDATEINIFILE);
}

std::string Folder(const std::string& file) { return file.substr(0, file.find_last_of('\\')); }

// Converts into the per-user file, creating its folder first. False when the file
// cannot be created; the picture's own errors go on.
bool ConvertIntoUserFolder(const std::string& picturePath, const std::string& target) {
    CreateDirectoryA(Folder(target).c_str(), nullptr);  // already there is fine; any other failure shows next
    try {
        graphics::ConvertToBmpFile(picturePath, target);
    } catch (const base::FileCreateError&) {
        return false;
    }
    return true;
}

}  // namespace

std::string WindowsDirectory() {
    std::string directory(MAX_PATH, '\0');
    for (;;) {
        const UINT length = GetWindowsDirectoryA(directory.data(), static_cast<UINT>(directory.size()));
        if (length == 0) return {};
        if (length < directory.size()) {
            directory.resize(length);
            return directory;
        }
        // Too small: the length asked for counts the terminating zero.
        directory.resize(length);
    }
}

std::string SystemWallpaperFile() {
    std::string directory = WindowsDirectory();
    if (!directory.empty() && directory.back() == '\\') directory.pop_back();  // a root: "C:\"
    return directory + "\\" + kFileName;
}

std::string UserWallpaperFile() {
    char folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) || !folder[0])
        return {};
    std::string path = folder;
    if (path.back() != '\\') path += '\\';
    return path + kUserFolderName + "\\" + kFileName;
}

std::string ApplyWallpaper(const std::string& picturePath, bool realSize) {
    // The style goes first: a failure below leaves the new style in place.
    WriteDesktopTexts({{kStyleValue, realSize ? "0" : "2"}});

    const std::string systemFile = SystemWallpaperFile();
    std::string target = systemFile;
    try {
        // Without a Windows directory there is no such file to create.
        if (WindowsDirectory().empty()) throw base::FileCreateError(systemFile);
        graphics::ConvertToBmpFile(picturePath, systemFile);
    } catch (const base::FileCreateError&) {
        // Normal users may not write into the Windows directory: their own folder then.
        target = UserWallpaperFile();
        if (target.empty() || !ConvertIntoUserFolder(picturePath, target)) throw base::FileCreateError(systemFile);
    }
    SetSystemWallpaper(target);
    return target;
}

std::string CaptureWallpaper() {
    base::RegistryKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) return {};
    std::vector<char> data(MAX_PATH);
    for (;;) {
        DWORD size = static_cast<DWORD>(data.size());
        const LONG result =
            RegQueryValueExA(key.Get(), kWallpaperValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size);
        if (result == ERROR_MORE_DATA) {
            // Asked again with the size the system names (or twice the last one, should it name none larger).
            data.resize(std::max<std::size_t>(size, data.size() * 2));
            continue;
        }
        if (result != ERROR_SUCCESS) return {};
        data.resize(std::min<std::size_t>(size, data.size()));
        break;
    }
    // The stored text is taken as it is, whatever type it is stored as, up to its zero.
    return std::string(data.begin(), std::find(data.begin(), data.end(), '\0'));
}

void RestoreWallpaper(const std::string& savedPath) {
    if (savedPath.empty()) return;
    WriteDesktopTexts({{kStyleValue, "2"}, {kTileValue, "0"}});
    SetSystemWallpaper(savedPath);
}

}  // namespace wallpaper
