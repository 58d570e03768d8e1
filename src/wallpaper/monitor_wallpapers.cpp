// The system declares its desktop wallpaper object for Windows 8 and later only: this
// file alone is compiled for that version. It imports nothing Windows 7 lacks (COM's
// own functions), and there creating the object fails, which means no per-monitor
// wallpaper.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#undef NTDDI_VERSION
#define NTDDI_VERSION 0x06020000

#include "wallpaper/monitor_wallpapers.h"

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <memory>
#include <string>

#include "base/handles.h"
#include "base/text.h"

namespace wallpaper {
namespace {

// The system's desktop wallpaper object.
constexpr CLSID kDesktopWallpaperClass = {0xc2cf3110, 0x460e, 0x4fc1, {0xb9, 0xd0, 0x8a, 0x1c, 0x0c, 0x9c, 0xc4, 0xbd}};

// A text the object hands out, freed with CoTaskMemFree.
struct TaskMemoryFree {
    void operator()(wchar_t* text) const noexcept { CoTaskMemFree(text); }
};
using TaskText = std::unique_ptr<wchar_t, TaskMemoryFree>;

base::ComPointer<IDesktopWallpaper> DesktopWallpaper() {
    base::ComPointer<IDesktopWallpaper> object;
    if (FAILED(CoCreateInstance(kDesktopWallpaperClass, nullptr, CLSCTX_ALL, __uuidof(IDesktopWallpaper),
                                reinterpret_cast<void**>(object.Receive()))))
        return {};
    return object;
}

// The text a call of the object gives back through its last argument: nothing when
// it fails or gives none.
template <class Call>
std::optional<std::string> Received(const Call& call) {
    wchar_t* text = nullptr;
    const HRESULT result = call(&text);
    const TaskText owned(text);
    if (FAILED(result) || !owned) return std::nullopt;
    return base::Narrow(owned.get());
}

}  // namespace

std::optional<MonitorWallpapers> ReadMonitorWallpapers() {
    const base::ComScope com;
    const base::ComPointer<IDesktopWallpaper> desktop = DesktopWallpaper();
    if (!desktop) return std::nullopt;
    MonitorWallpapers now;
    UINT count = 0;
    if (FAILED(desktop->GetMonitorDevicePathCount(&count))) count = 0;
    for (UINT i = 0; i < count; ++i) {
        const std::optional<std::string> monitor =
            Received([&](wchar_t** text) { return desktop->GetMonitorDevicePathAt(i, text); });
        if (!monitor || monitor->empty()) continue;
        const std::wstring id = base::Widen(*monitor);
        const std::optional<std::string> path =
            Received([&](wchar_t** text) { return desktop->GetWallpaper(id.c_str(), text); });
        if (!path) continue;
        now.monitors.push_back({*monitor, *path});
    }
    DESKTOP_WALLPAPER_POSITION position{};
    if (SUCCEEDED(desktop->GetPosition(&position))) now.position = static_cast<int>(position);
    return now;
}

void WriteMonitorWallpapers(const std::optional<int>& position, const std::vector<MonitorWallpaper>& monitors) {
    if (!position && monitors.empty()) return;
    const base::ComScope com;
    const base::ComPointer<IDesktopWallpaper> desktop = DesktopWallpaper();
    if (!desktop) return;
    if (position) desktop->SetPosition(static_cast<DESKTOP_WALLPAPER_POSITION>(*position));
    for (const MonitorWallpaper& m : monitors)
        desktop->SetWallpaper(base::Widen(m.monitor).c_str(), base::Widen(m.path).c_str());
}

}  // namespace wallpaper
