#include "wallpaper/wallpaper.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/exception.h"
#include "base/handles.h"
#include "base/registry_text.h"
#include "base/replace_file.h"
#include "base/system_paths.h"
#include "base/text.h"
#include "base/wide_path.h"
#include "graphics/picture_error.h"
#include "wallpaper/composed_wallpaper.h"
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

// Writes the wallpaper file with `write` (which throws base::FileCreateError when it
// cannot create the file it is given) into the Windows directory, or, when that
// cannot be created, into the per-user folder, creating that folder first; the file's
// name is conv.bmp followed by `suffix` (a side file made ahead). Returns the file
// written; throws base::FileCreateError naming the Windows-directory conv.bmp when
// neither can be created. Whatever else `write` throws goes on.
template <class Write>
std::string WriteWallpaperFile(const Write& write, const std::string& suffix = {}) {
    const std::string systemFile = SystemWallpaperFile();
    try {
        // Without a Windows directory there is no such file to create.
        if (base::WindowsDirectory().empty()) throw base::FileCreateError(systemFile);
        write(systemFile + suffix);
        return systemFile + suffix;
    } catch (const base::FileCreateError&) {
        // Normal users may not write into the Windows directory: their own folder then.
    }
    const std::string userFile = UserWallpaperFile();
    if (userFile.empty()) throw base::FileCreateError(systemFile);
    // Already there is fine; any other failure shows next.
    CreateDirectoryW(base::WidePath(Folder(userFile)).c_str(), nullptr);
    try {
        write(userFile + suffix);
    } catch (const base::FileCreateError&) {
        throw base::FileCreateError(systemFile);
    }
    return userFile + suffix;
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

// A picture as it was when a conversion read it.
struct PictureStamp {
    std::string path;
    FileStamp stamp;

    bool operator==(const PictureStamp&) const = default;
};

// What a conversion was made from and for: one picture converted alone (stretched to
// at most the largest monitor, or at real size), or the pictures composed for the
// monitors in a look and a layout.
struct ConversionSource {
    std::vector<PictureStamp> pictures;
    bool realSize = false;
    int screenBits = 0;
    std::uint32_t largestWidth = 0;
    std::uint32_t largestHeight = 0;
    bool composed = false;
    std::vector<MonitorArea> monitors{};
    WallpaperLook look{};
    FileLayout layout = FileLayout::Span;

    bool operator==(const ConversionSource&) const = default;
};

// The pictures as they are now; nothing when one of them cannot be looked at (its
// reading then fails, or it is not a file to compare).
std::optional<std::vector<PictureStamp>> StampsOf(const std::vector<std::string>& pictures) {
    std::vector<PictureStamp> stamps;
    for (const std::string& picture : pictures) {
        const std::optional<FileStamp> stamp = StampOf(picture);
        if (!stamp) return std::nullopt;
        stamps.push_back({picture, *stamp});
    }
    return stamps;
}

// The last conversion this process made, and the file it made as it was then. Kept
// for the run only: a later run converts once more at its first change.
struct Conversion {
    ConversionSource source;
    std::string target;
    FileStamp targetStamp;
};

// What the changes of this run remember, under a lock of its own: the changes are the
// window thread's, but conversions made ahead run beside them (PrepareWallpaper reads
// none of it).
struct RunMemory {
    std::mutex lock;
    std::optional<Conversion> last;
    // True while "TileWallpaper" is "1" because a composed change of this run set it so.
    bool tileSet = false;
};

RunMemory& Remembered() {
    static RunMemory memory;
    return memory;
}

// The last conversion, when it was made from this source.
std::optional<Conversion> LastConversionOf(const ConversionSource& source) {
    RunMemory& memory = Remembered();
    std::lock_guard<std::mutex> hold(memory.lock);
    if (memory.last && memory.last->source == source) return memory.last;
    return std::nullopt;
}

// True when the last conversion was made from this source and its file is still there
// untouched.
bool KeptConversion(const ConversionSource& source) {
    const std::optional<Conversion> last = LastConversionOf(source);
    return last && StampOf(last->target) == last->targetStamp;
}

// The file the last conversion made from the same source, when it is still there
// untouched; otherwise nothing, and the last conversion is forgotten.
std::optional<std::string> UnchangedConversion(const std::optional<ConversionSource>& source) {
    if (source)
        if (const std::optional<Conversion> last = LastConversionOf(*source))
            if (StampOf(last->target) == last->targetStamp) return last->target;
    RunMemory& memory = Remembered();
    std::lock_guard<std::mutex> hold(memory.lock);
    memory.last.reset();
    return std::nullopt;
}

// Notes the file just made from the source.
void NoteConversion(std::optional<ConversionSource> source, const std::string& target) {
    if (const std::optional<FileStamp> made = StampOf(target); source && made) {
        RunMemory& memory = Remembered();
        std::lock_guard<std::mutex> hold(memory.lock);
        memory.last = Conversion{std::move(*source), target, *made};
    }
}

bool TileSetThisRun() {
    RunMemory& memory = Remembered();
    std::lock_guard<std::mutex> hold(memory.lock);
    return memory.tileSet;
}

void SetTileThisRun(bool set) {
    RunMemory& memory = Remembered();
    std::lock_guard<std::mutex> hold(memory.lock);
    memory.tileSet = set;
}

// What a change of these pictures converts from and for, as it stands now: one picture
// alone (stretched to at most the largest monitor, or at real size), or the pictures
// composed for the monitors. Nothing when a picture cannot be looked at.
struct ChangeSource {
    bool composed = false;
    std::optional<graphics::PixelSize> largest;  // alone and stretched
    FileLayout layout = FileLayout::Span;        // composed
    std::optional<ConversionSource> source;
};

ChangeSource SourceOfChange(const std::vector<std::string>& pictures, const std::vector<MonitorArea>& monitors,
                            const WallpaperLook& look, const graphics::PictureOptions& options) {
    ChangeSource change;
    change.composed = ComposesWallpaper(look, monitors.size());
    if (!change.composed) {
        const std::string picture = pictures.empty() ? std::string() : pictures.front();
        // Stretched, the system fits the file to the screen whatever its size: more
        // pixels than the largest monitor shows would only be written and thrown away.
        if (!look.realSize) change.largest = LargestMonitor();
        if (std::optional<std::vector<PictureStamp>> stamps = StampsOf({picture}))
            change.source = ConversionSource{.pictures = std::move(*stamps),
                                             .realSize = look.realSize,
                                             .screenBits = options.drawing.screenBits,
                                             .largestWidth = change.largest ? change.largest->width : 0,
                                             .largestHeight = change.largest ? change.largest->height : 0};
        return change;
    }
    change.layout = WallpaperFileLayout(monitors.size());
    if (std::optional<std::vector<PictureStamp>> stamps = StampsOf(pictures))
        change.source = ConversionSource{.pictures = std::move(*stamps),
                                         .screenBits = options.drawing.screenBits,
                                         .composed = true,
                                         .monitors = monitors,
                                         .look = look,
                                         .layout = change.layout};
    return change;
}

// The style value of a picture alone, written before its file: "TileWallpaper" back
// to "0" when a composed change of this run set it to "1".
void WriteSingleStyle(bool realSize) {
    if (TileSetThisRun()) {
        WriteDesktopValues({{kStyleValue, realSize ? "0" : "2"}, {kTileValue, "0"}});
        SetTileThisRun(false);
    } else {
        WriteDesktopValues({{kStyleValue, realSize ? "0" : "2"}});
    }
}

// The values of a composed file, written once it is in place.
void WriteComposedValues(std::size_t monitorCount, FileLayout layout) {
    if (monitorCount == 1) {
        // The file has the monitor's size: stretching it changes nothing.
        if (TileSetThisRun())
            WriteDesktopValues({{kStyleValue, "2"}, {kTileValue, "0"}});
        else
            WriteDesktopValues({{kStyleValue, "2"}});
        SetTileThisRun(false);
    } else if (layout == FileLayout::Span) {
        WriteDesktopValues({{kStyleValue, "22"}, {kTileValue, "0"}});
        SetTileThisRun(false);
    } else {
        WriteDesktopValues({{kStyleValue, "0"}, {kTileValue, "1"}});
        SetTileThisRun(true);
    }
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

std::vector<MonitorArea> ListMonitors() {
    std::vector<MonitorArea> monitors;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof info;
            const RECT& r = info.rcMonitor;
            if (GetMonitorInfoW(monitor, &info) && r.right > r.left && r.bottom > r.top)
                reinterpret_cast<std::vector<MonitorArea>*>(data)->push_back(
                    {r.left, r.top, r.right, r.bottom, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&monitors));
    if (monitors.empty())
        monitors.push_back(
            {0, 0, std::max(1, GetSystemMetrics(SM_CXSCREEN)), std::max(1, GetSystemMetrics(SM_CYSCREEN)), true});
    SortMonitors(monitors);
    return monitors;
}

graphics::PixelSize LargestMonitor() {
    const MonitorArea largest = LargestByArea(ListMonitors());
    return {static_cast<std::uint32_t>(largest.Width()), static_cast<std::uint32_t>(largest.Height())};
}

bool IsOwnWallpaperFile(const std::string& path) {
    const std::wstring name = FullLongPath(path);
    if (name.empty()) return false;
    for (const std::string& conv : {SystemWallpaperFile(), UserWallpaperFile()}) {
        if (conv.empty()) continue;
        for (const std::string& own : {conv, conv + kAheadSuffix})
            if (SameFileName(name, FullLongPath(own)) ||
                SameFileName(name, FullLongPath(own + graphics::kTemporarySuffix)))
                return true;
    }
    return false;
}

std::string ApplyWallpaper(const std::string& picturePath, bool realSize, const graphics::PictureOptions& options) {
    // The style goes first: a failure below leaves the new style in place.
    WriteSingleStyle(realSize);
    ChangeSource change = SourceOfChange({picturePath}, {}, WallpaperLook{.realSize = realSize}, options);
    if (const std::optional<std::string> unchanged = UnchangedConversion(change.source)) {
        SetSystemWallpaper(*unchanged);
        return *unchanged;
    }
    const std::string target = WriteWallpaperFile(
        [&](const std::string& file) { graphics::ConvertToBmpFile(picturePath, file, options, change.largest); });
    NoteConversion(std::move(change.source), target);
    SetSystemWallpaper(target);
    return target;
}

std::string ApplyWallpaper(const std::vector<std::string>& pictures, const std::vector<MonitorArea>& given,
                           const WallpaperLook& look, const graphics::PictureOptions& options) {
    const std::vector<MonitorArea> monitors = given.empty() ? ListMonitors() : given;
    if (!ComposesWallpaper(look, monitors.size()))
        return ApplyWallpaper(pictures.empty() ? std::string() : pictures.front(), look.realSize, options);

    ChangeSource change = SourceOfChange(pictures, monitors, look, options);
    std::string target;
    if (const std::optional<std::string> unchanged = UnchangedConversion(change.source)) {
        target = *unchanged;
    } else {
        // Every picture is read and drawn before any file is touched.
        const std::unique_ptr<WallpaperCanvas> canvas =
            ComposeWallpaper(pictures, monitors, look, change.layout, options);
        const graphics::DibView pixels = canvas->View();
        target = WriteWallpaperFile([&](const std::string& file) { graphics::WriteBmpFile(pixels, file); });
        NoteConversion(std::move(change.source), target);
    }
    WriteComposedValues(monitors.size(), change.layout);
    SetSystemWallpaper(target);
    return target;
}

struct PreparedWallpaper::Source {
    ConversionSource source;
};

PreparedWallpaper PrepareWallpaper(const std::vector<std::string>& pictures, const std::vector<MonitorArea>& given,
                                   const WallpaperLook& look, const graphics::PictureOptions& options) {
    const std::vector<MonitorArea> monitors = given.empty() ? ListMonitors() : given;
    // Stamped before they are read: a picture written meanwhile no longer matches.
    ChangeSource change = SourceOfChange(pictures, monitors, look, options);
    const std::string first = pictures.empty() ? std::string() : pictures.front();
    // A picture that cannot be looked at: the change raises its error at its turn.
    if (!change.source) throw base::FileOpenError(first);
    std::string file;
    if (change.composed) {
        const std::unique_ptr<WallpaperCanvas> canvas =
            ComposeWallpaper(pictures, monitors, look, change.layout, options);
        const graphics::DibView pixels = canvas->View();
        file = WriteWallpaperFile([&](const std::string& side) { graphics::WriteBmpFile(pixels, side); }, kAheadSuffix);
    } else {
        file = WriteWallpaperFile(
            [&](const std::string& side) { graphics::ConvertToBmpFile(first, side, options, change.largest); },
            kAheadSuffix);
    }
    PreparedWallpaper prepared;
    prepared.file = file;
    prepared.target = file.substr(0, file.size() - std::char_traits<char>::length(kAheadSuffix));
    prepared.source =
        std::make_shared<const PreparedWallpaper::Source>(PreparedWallpaper::Source{std::move(*change.source)});
    return prepared;
}

std::optional<std::string> ApplyPreparedWallpaper(const PreparedWallpaper& prepared,
                                                  const std::vector<std::string>& pictures,
                                                  const std::vector<MonitorArea>& given, const WallpaperLook& look,
                                                  const graphics::PictureOptions& options) {
    const std::vector<MonitorArea> monitors = given.empty() ? ListMonitors() : given;
    const ChangeSource change = SourceOfChange(pictures, monitors, look, options);
    // Made from something else, or the last change's file, still as it made it from the
    // same source, stays (ApplyWallpaper writes nothing then): as always.
    if (!prepared.source || !change.source || prepared.source->source != *change.source ||
        KeptConversion(*change.source)) {
        DiscardPreparedWallpaper(prepared);
        return std::nullopt;
    }
    // The style goes first for a picture alone, as ApplyWallpaper writes it.
    if (!change.composed) WriteSingleStyle(look.realSize);
    if (!base::ReplaceKeepingIdentity(base::WidePath(prepared.target), base::WidePath(prepared.file))) {
        DiscardPreparedWallpaper(prepared);
        return std::nullopt;
    }
    NoteConversion(change.source, prepared.target);
    if (change.composed) WriteComposedValues(monitors.size(), change.layout);
    SetSystemWallpaper(prepared.target);
    return prepared.target;
}

bool WallpaperKept(const std::vector<std::string>& pictures, const std::vector<MonitorArea>& given,
                   const WallpaperLook& look, const graphics::PictureOptions& options) {
    const std::vector<MonitorArea> monitors = given.empty() ? ListMonitors() : given;
    const ChangeSource change = SourceOfChange(pictures, monitors, look, options);
    return change.source && KeptConversion(*change.source);
}

void DiscardPreparedWallpaper(const PreparedWallpaper& prepared) {
    if (!prepared.file.empty()) DeleteFileW(base::WidePath(prepared.file).c_str());
}

void DeleteAheadFiles() {
    for (const std::string& conv : {SystemWallpaperFile(), UserWallpaperFile()}) {
        if (conv.empty()) continue;
        const std::string side = conv + kAheadSuffix;
        DeleteFileW(base::WidePath(side).c_str());
        DeleteFileW(base::WidePath(side + graphics::kTemporarySuffix).c_str());
    }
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
