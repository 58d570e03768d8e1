// A stand-in for the system's desktop wallpaper object (per-monitor wallpapers,
// Windows 8 and later), for a platform that has none: an in-process COM server of
// the tests' own (desktop_wallpaper_standin.dll, built beside the test executables)
// registered for the system's class while a test holds a DesktopWallpaperStandIn.
// It keeps its monitors, their wallpapers and the position in a registry key of its
// own under HKEY_CURRENT_USER, so a test sets the state and reads it back, and
// records every call it gets, in order.
#pragma once

#include <windows.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The stand-in's state, under HKEY_CURRENT_USER (wide names):
//  "Monitors"   REG_MULTI_SZ, the monitors' device paths in the order it lists them;
//  "Position"   REG_DWORD, the position (missing: GetPosition fails);
//  "Calls"      REG_MULTI_SZ, every call so far, one line each (below);
//  subkey "Wallpapers": one REG_SZ per monitor, named by its device path, its
//               wallpaper (missing: GetWallpaper fails for that monitor).
// A call's line is its name and its arguments, separated by tabs; SetWallpaper and
// SetPosition add the desktop's "Wallpaper" value (HKCU\Control Panel\desktop) as
// it was at the call, as the fourth or third field. SetWallpaper of a monitor it does
// not list, or with no monitor, fails with E_INVALIDARG and changes nothing.
inline constexpr const wchar_t* kStandInStateKey = L"Software\\Zorvane tests\\Desktop wallpaper stand-in";
inline constexpr const wchar_t* kStandInWallpapersKey =
    L"Software\\Zorvane tests\\Desktop wallpaper stand-in\\Wallpapers";

// The stand-in's state as a test sets it and reads it back (UTF-8 texts).
struct StandInState {
    std::vector<std::string> monitors;
    // Monitor and wallpaper, each monitor once; in any order.
    std::vector<std::pair<std::string, std::string>> wallpapers;
    std::optional<DWORD> position;

    // The wallpapers compared without regard to their order.
    bool operator==(const StandInState& other) const;
};
// For test messages.
void PrintTo(const StandInState& state, std::ostream* out);

// While it lives, the stand-in is the system's desktop wallpaper class in this
// prefix (registered under HKLM\Software\Classes\CLSID, ThreadingModel "Both") with
// the given state and no calls recorded; when it goes, the class registration and
// the stand-in's key go too, so other tests see no such class.
class DesktopWallpaperStandIn {
public:
    explicit DesktopWallpaperStandIn(const StandInState& state);
    ~DesktopWallpaperStandIn();
    DesktopWallpaperStandIn(const DesktopWallpaperStandIn&) = delete;
    DesktopWallpaperStandIn& operator=(const DesktopWallpaperStandIn&) = delete;

    // Replaces the state and forgets the calls recorded.
    void Set(const StandInState& state);
    StandInState State() const;
    // The calls recorded since the last Set, one line each (UTF-8).
    std::vector<std::string> Calls() const;

    // The stand-in's DLL: beside the running executable.
    static std::string DllPath();
};

}  // namespace testing_support
