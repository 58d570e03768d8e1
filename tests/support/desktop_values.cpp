#include "desktop_values.h"

#include <shlobj.h>

#include "test_support.h"

namespace testing_support {
namespace {

constexpr const char* kDesktop = "Control Panel\\desktop";

}  // namespace

std::optional<RegistryValue> ReadDesktopValue(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktop, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::nullopt;
    RegistryValue value;
    DWORD size = 0;
    LONG result = RegQueryValueExA(key, name, nullptr, &value.type, nullptr, &size);
    if (result == ERROR_SUCCESS) {
        value.bytes.resize(size);
        result = RegQueryValueExA(key, name, nullptr, &value.type, value.bytes.data(), &size);
        value.bytes.resize(size);
    }
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return value;
}

void WriteDesktopValue(const char* name, const std::optional<RegistryValue>& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kDesktop, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (value)
        RegSetValueExA(key, name, 0, value->type, value->bytes.data(), static_cast<DWORD>(value->bytes.size()));
    else
        RegDeleteValueA(key, name);
    RegCloseKey(key);
}

void PrintTo(const RegistryValue& value, std::ostream* out) {
    static const char digits[] = "0123456789ABCDEF";
    *out << "type " << value.type << ", bytes";
    for (std::uint8_t b : value.bytes) *out << ' ' << digits[b >> 4] << digits[b & 15];
}

RegistryValue TextValue(const std::string& text) {
    RegistryValue value{REG_SZ, std::vector<std::uint8_t>(text.begin(), text.end())};
    value.bytes.push_back(0);
    return value;
}

std::string SystemWallpaper() {
    char path[MAX_PATH * 2] = {};
    SystemParametersInfoA(SPI_GETDESKWALLPAPER, sizeof path, path, 0);
    return path;
}

void SetSystemWallpaper(const std::string& path) {
    std::string text = path;
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, text.data(), SPIF_UPDATEINIFILE);
}

void RemovePath(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
    else
        DeleteFileA(path.c_str());
}

std::string DesktopGuard::SystemFile() {
    char directory[MAX_PATH] = {};
    GetWindowsDirectoryA(directory, MAX_PATH);
    return std::string(directory) + "\\conv.bmp";
}

std::string DesktopGuard::UserFolder() {
    char folder[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::string(folder) + "\\Zorvane";
}

std::string DesktopGuard::UserFile() { return UserFolder() + "\\conv.bmp"; }

DesktopGuard::DesktopGuard()
    : style_(ReadDesktopValue("WallpaperStyle")),
      tile_(ReadDesktopValue("TileWallpaper")),
      wallpaper_(ReadDesktopValue("Wallpaper")),
      systemWallpaper_(SystemWallpaper()),
      userFolderExisted_(GetFileAttributesA(UserFolder().c_str()) != INVALID_FILE_ATTRIBUTES) {
    RemovePath(SystemFile());
    RemovePath(UserFile());
}

DesktopGuard::~DesktopGuard() {
    SetSystemWallpaper(systemWallpaper_);
    WriteDesktopValue("WallpaperStyle", style_);
    WriteDesktopValue("TileWallpaper", tile_);
    WriteDesktopValue("Wallpaper", wallpaper_);
    RemovePath(SystemFile());
    RemovePath(UserFile());
    if (!userFolderExisted_) RemovePath(UserFolder());
}

}  // namespace testing_support
