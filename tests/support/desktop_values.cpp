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

std::optional<std::string> ReadDesktopText(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, base::Widen(kDesktop).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(32768, L'\0');
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LONG result =
        RegQueryValueExW(key, base::Widen(name).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return std::nullopt;
    text.resize(size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return base::Narrow(text);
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
    const std::string bytes = Ansi(text);
    RegistryValue value{REG_SZ, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
    value.bytes.push_back(0);
    return value;
}

std::string SystemWallpaper() {
    wchar_t path[MAX_PATH * 2] = {};
    SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH * 2, path, 0);
    return base::Narrow(path);
}

void SetSystemWallpaper(const std::string& path) {
    std::wstring text = base::Widen(path);
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, text.data(), SPIF_UPDATEINIFILE);
}

void RemovePath(const std::string& path) {
    DWORD attributes = GetFileAttributesW(base::WidePath(path).c_str());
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
