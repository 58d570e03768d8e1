#include "wallpaper/wallpaper.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "base/handles.h"
#include "base/registry_text.h"
#include "base/system_paths.h"
#include "base/text.h"
#include "base/wide_path.h"
#include "wallpaper/monitor_wallpapers.h"

namespace wallpaper {
namespace {

// Writes each value into the desktop settings as REG_SZ, the terminating zero
// counted, or deletes it when given nothing. When the key cannot be opened nothing
// is written and nothing said.
void WriteDesktopValues(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    base::RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, base::Widen(kDesktopKey).c_str(), 0, KEY_SET_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return;
    for (const auto& [name, text] : values) {
        if (text)
            base::WriteRegistryText(key.Get(), name, *text);
        else
            base::DeleteRegistryValue(key.Get(), name);
    }
}

// %Name% references replaced by the environment's values, as the system reads a
// REG_EXPAND_SZ value; the text unchanged when that fails.
std::string Expanded(const std::string& text) {
    const std::wstring wide = base::Widen(text);
    std::vector<wchar_t> out(wide.size() + MAX_PATH);
    for (;;) {
        const DWORD needed = ExpandEnvironmentStringsW(wide.c_str(), out.data(), static_cast<DWORD>(out.size()));
        if (needed == 0) return text;
        if (needed <= out.size()) return base::Narrow(out.data());
        out.resize(needed);
    }
}

// Stores the path in the user's profile as the wallpaper; no change notice is
// broadcast. What the system answers is not looked at.
void SetSystemWallpaper(const std::string& path) {
    std::wstring text = base::Widen(path);
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, text.data(), SPIF_UPDATEINIFILE);
}

std::string Folder(const std::string& file) { return file.substr(0, file.find_last_of('\\')); }

// Converts into the per-user file, creating its folder first. False when the file
// cannot be created; the picture's own errors go on.
bool ConvertIntoUserFolder(const std::string& picturePath, const std::string& target,
                           const graphics::PictureOptions& options, std::optional<graphics::PixelSize> largest) {
    // Already there is fine; any other failure shows next.
    CreateDirectoryW(base::WidePath(Folder(target)).c_str(), nullptr);
    try {
        graphics::ConvertToBmpFile(picturePath, target, options, largest);
    } catch (const base::FileCreateError&) {
        return false;
    }
    return true;
}

// What tells one state of a file from another: the file itself (volume and index),
// its size and its last write.
struct FileStamp {
    DWORD volume = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::uint64_t lastWrite = 0;

    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> StampOf(const std::string& path) {
    base::FileHandle file(CreateFileW(base::WidePath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.Get(), &info)) return std::nullopt;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    return FileStamp{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                     join(info.nFileSizeHigh, info.nFileSizeLow),
                     join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

// What a conversion was made from and for.
struct ConversionSource {
    std::string picture;
    FileStamp pictureStamp;
    bool realSize = false;
    int screenBits = 0;
    std::uint32_t largestWidth = 0;
    std::uint32_t largestHeight = 0;

    bool operator==(const ConversionSource&) const = default;
};

// The last conversion this process made, and the file it made as it was then. Kept
// for the run only: a later run converts once more at its first change.
struct Conversion {
    ConversionSource source;
    std::string target;
    FileStamp targetStamp;
};

std::optional<Conversion>& LastConversion() {
    static std::optional<Conversion> last;
    return last;
}

// Whether two file names are the same to the file system: full paths, long names,
// letters compared as the file system compares them.
std::wstring FullLongPath(const std::string& path) {
    const std::wstring wide = base::Widen(path);
    if (wide.empty()) return {};
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return {};
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);
    }
    // Short (8.3) names of existing files as their long names; a name that is not
    // there stays as it is. Only within the classic length: Wine's lookup overruns its
    // own buffer beyond it.
    if (full.size() >= MAX_PATH) return full;
    std::wstring longName(full.size() + MAX_PATH, L'\0');
    const DWORD n = GetLongPathNameW(full.c_str(), longName.data(), static_cast<DWORD>(longName.size()));
    if (n > 0 && n < longName.size()) {
        longName.resize(n);
        return longName;
    }
    return full;
}

bool SameFileName(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && !b.empty() &&
           CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

}  // namespace

std::string SystemWallpaperFile() {
    std::string directory = base::WindowsDirectory();
    if (!directory.empty() && directory.back() == '\\') directory.pop_back();  // a root: "C:\"
    return directory + "\\" + kFileName;
}

std::string UserWallpaperFile() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) || !folder[0])
        return {};
    std::string path = base::Narrow(folder);
    if (path.back() != '\\') path += '\\';
    return path + kUserFolderName + "\\" + kFileName;
}

graphics::PixelSize LargestMonitor() {
    graphics::PixelSize largest;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT area, LPARAM data) -> BOOL {
            auto& size = *reinterpret_cast<graphics::PixelSize*>(data);
            size.width = std::max(size.width, static_cast<std::uint32_t>(std::max<LONG>(0, area->right - area->left)));
            size.height =
                std::max(size.height, static_cast<std::uint32_t>(std::max<LONG>(0, area->bottom - area->top)));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&largest));
    if (largest.width == 0 || largest.height == 0)
        largest = {static_cast<std::uint32_t>(std::max(0, GetSystemMetrics(SM_CXSCREEN))),
                   static_cast<std::uint32_t>(std::max(0, GetSystemMetrics(SM_CYSCREEN)))};
    return largest;
}

bool IsOwnWallpaperFile(const std::string& path) {
    const std::wstring name = FullLongPath(path);
    if (name.empty()) return false;
    for (const std::string& own : {SystemWallpaperFile(), UserWallpaperFile()}) {
        if (own.empty()) continue;
        if (SameFileName(name, FullLongPath(own)) || SameFileName(name, FullLongPath(own + graphics::kTemporarySuffix)))
            return true;
    }
    return false;
}

std::string ApplyWallpaper(const std::string& picturePath, bool realSize, const graphics::PictureOptions& options) {
    // The style goes first: a failure below leaves the new style in place.
    WriteDesktopValues({{kStyleValue, realSize ? "0" : "2"}});

    // Stretched, the system fits the file to the screen whatever its size: more
    // pixels than the largest monitor shows would only be written and thrown away.
    const std::optional<graphics::PixelSize> largest =
        realSize ? std::nullopt : std::optional<graphics::PixelSize>(LargestMonitor());
    std::optional<ConversionSource> source;
    if (const std::optional<FileStamp> stamp = StampOf(picturePath))
        source = ConversionSource{picturePath,
                                  *stamp,
                                  realSize,
                                  options.drawing.screenBits,
                                  largest ? largest->width : 0,
                                  largest ? largest->height : 0};
    std::optional<Conversion>& last = LastConversion();
    if (source && last && last->source == *source && StampOf(last->target) == last->targetStamp) {
        SetSystemWallpaper(last->target);
        return last->target;
    }
    last.reset();

    const std::string systemFile = SystemWallpaperFile();
    std::string target = systemFile;
    try {
        // Without a Windows directory there is no such file to create.
        if (base::WindowsDirectory().empty()) throw base::FileCreateError(systemFile);
        graphics::ConvertToBmpFile(picturePath, systemFile, options, largest);
    } catch (const base::FileCreateError&) {
        // Normal users may not write into the Windows directory: their own folder then.
        target = UserWallpaperFile();
        if (target.empty() || !ConvertIntoUserFolder(picturePath, target, options, largest))
            throw base::FileCreateError(systemFile);
    }
    if (const std::optional<FileStamp> made = StampOf(target); source && made)
        last = Conversion{*source, target, *made};
    SetSystemWallpaper(target);
    return target;
}

CapturedWallpaper CaptureWallpaper() {
    base::RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, base::Widen(kDesktopKey).c_str(), 0, KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return {};
    const std::optional<base::RegistryText> path = base::ReadRegistryText(key.Get(), kWallpaperValue);
    if (!path) return {};
    CapturedWallpaper captured;
    captured.path = path->type == REG_EXPAND_SZ ? Expanded(path->text) : path->text;
    // The program's own file on the desktop is left over from a run that did not put
    // the user's wallpaper back; noting it would "restore" it at exit. An empty path
    // is the user's plain desktop, and noted as such.
    if (IsOwnWallpaperFile(*captured.path)) return {};
    if (std::optional<base::RegistryText> style = base::ReadRegistryText(key.Get(), kStyleValue))
        captured.style = std::move(style->text);
    if (std::optional<base::RegistryText> tile = base::ReadRegistryText(key.Get(), kTileValue))
        captured.tile = std::move(tile->text);
    key.Reset();
    // Where the system keeps a wallpaper per monitor, each one that is the user's. The
    // program's own file on every monitor is what a run that did not put the user's
    // wallpaper back leaves, whatever the desktop settings say: nothing captured, as
    // for the path.
    if (std::optional<MonitorWallpapers> system = ReadMonitorWallpapers()) {
        for (MonitorWallpaper& monitor : system->monitors)
            if (!IsOwnWallpaperFile(monitor.path)) captured.monitors.push_back(std::move(monitor));
        if (!system->monitors.empty() && captured.monitors.empty()) return {};
        captured.position = system->position;
    }
    return captured;
}

void RestoreWallpaper(const CapturedWallpaper& saved) {
    if (!saved.Captured()) return;
    WriteDesktopValues({{kStyleValue, saved.style}, {kTileValue, saved.tile}});
    SetSystemWallpaper(*saved.path);
    WriteMonitorWallpapers(saved.position, saved.monitors);
}

}  // namespace wallpaper
