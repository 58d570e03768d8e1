// The test's side of the stand-in desktop wallpaper object: its registration for the
// system's class and its state in the registry (desktop_wallpaper_standin.h).
#include <gtest/gtest.h>

#include "desktop_wallpaper_standin.h"

#include <algorithm>
#include <cwchar>

#include "base/handles.h"
#include "base/system_paths.h"
#include "base/text.h"

namespace testing_support {
namespace {

// The class key the constructor creates under HKEY_LOCAL_MACHINE and the destructor deletes along
// with everything under it.
constexpr const wchar_t* kClassKey = L"Software\\Classes\\CLSID\\{C2CF3110-460E-4FC1-B9D0-8A1C0C9CC4BD}";
constexpr const wchar_t* kServerKey =
    L"Software\\Classes\\CLSID\\{C2CF3110-460E-4FC1-B9D0-8A1C0C9CC4BD}\\InprocServer32";

base::RegistryKey Create(HKEY root, const wchar_t* key) {
    base::RegistryKey opened;
    // A failure is a non-fatal expectation: the test carries on with whatever key was received.
    EXPECT_EQ(
        RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, opened.Receive(), nullptr),
        ERROR_SUCCESS);
    return opened;
}

void SetText(HKEY key, const wchar_t* name, const std::wstring& text) {
    EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

std::vector<std::string> ReadList(HKEY key, const wchar_t* name) {
    DWORD type = REG_NONE, size = 0;
    std::vector<std::string> list;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ)
        return list;
    // Two extra characters keep the list zero-terminated, as the server's own reader does.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return list;
    for (const wchar_t* p = data.data(); *p; p += std::wcslen(p) + 1) list.push_back(base::Narrow(p));
    return list;
}

}  // namespace

bool StandInState::operator==(const StandInState& other) const {
    // Copies are sorted so the pairs compare regardless of the order in which the registry
    // enumerated them; monitors stay order-sensitive because their order is the listing order.
    auto mine = wallpapers, theirs = other.wallpapers;
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    return monitors == other.monitors && mine == theirs && position == other.position;
}

void PrintTo(const StandInState& state, std::ostream* out) {
    *out << "{monitors";
    for (const std::string& m : state.monitors) *out << " [" << m << "]";
    *out << ", wallpapers";
    for (const auto& [monitor, path] : state.wallpapers) *out << " [" << monitor << " = " << path << "]";
    *out << ", position " << (state.position ? std::to_string(*state.position) : "-") << "}";
}

std::string DesktopWallpaperStandIn::DllPath() { return base::ExecutableFolder() + "desktop_wallpaper_standin.dll"; }

DesktopWallpaperStandIn::DesktopWallpaperStandIn(const StandInState& state) {
    // Never over a registration of the system's own.
    base::RegistryKey existing;
    // Opening must fail: if the key is already there it is not this object's, and the destructor's
    // tree delete would take it away.
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClassKey, 0, KEY_QUERY_VALUE, existing.Receive()), ERROR_SUCCESS)
        << "the class is registered already";
    // The DLL has to exist beside the executable, because the registration points COM at that
    // path.
    EXPECT_NE(GetFileAttributesW(base::Widen(DllPath()).c_str()), INVALID_FILE_ATTRIBUTES) << DllPath();
    const base::RegistryKey server = Create(HKEY_LOCAL_MACHINE, kServerKey);
    // A null name sets the key's default value, which holds the server DLL's path.
    SetText(server.Get(), nullptr, base::Widen(DllPath()));
    SetText(server.Get(), L"ThreadingModel", L"Both");
    // Done last, so the state key exists before any object is created.
    Set(state);
}

DesktopWallpaperStandIn::~DesktopWallpaperStandIn() {
    // Deleting the tree removes InprocServer32 with the class key, so later tests find no such
    // class.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kStandInStateKey);
}

void DesktopWallpaperStandIn::Set(const StandInState& state) {
    // Deleting the whole key first drops the recorded calls, old wallpapers and any Position the
    // new state does not have.
    RegDeleteTreeW(HKEY_CURRENT_USER, kStandInStateKey);
    const base::RegistryKey key = Create(HKEY_CURRENT_USER, kStandInStateKey);
    std::wstring monitors;
    for (const std::string& m : state.monitors) monitors += base::Widen(m) + L'\0';
    monitors += L'\0';
    EXPECT_EQ(RegSetValueExW(key.Get(), L"Monitors", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(monitors.data()),
                             static_cast<DWORD>(monitors.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    if (state.position) {
        // Written only when the state has a position, so an absent one makes GetPosition fail.
        EXPECT_EQ(RegSetValueExW(key.Get(), L"Position", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*state.position),
                                 sizeof(DWORD)),
                  ERROR_SUCCESS);
    }
    // Created even when there are no wallpapers, so State() enumerates an empty subkey.
    const base::RegistryKey wallpapers = Create(HKEY_CURRENT_USER, kStandInWallpapersKey);
    for (const auto& [monitor, path] : state.wallpapers)
        SetText(wallpapers.Get(), base::Widen(monitor).c_str(), base::Widen(path));
}

StandInState DesktopWallpaperStandIn::State() const {
    StandInState state;
    // Create rather than open, so a read after the key was deleted gives an empty state instead of
    // a failed open.
    const base::RegistryKey key = Create(HKEY_CURRENT_USER, kStandInStateKey);
    state.monitors = ReadList(key.Get(), L"Monitors");
    DWORD type = REG_NONE, position = 0, size = sizeof position;
    if (RegQueryValueExW(key.Get(), L"Position", nullptr, &type, reinterpret_cast<BYTE*>(&position), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
        state.position = position;
    const base::RegistryKey wallpapers = Create(HKEY_CURRENT_USER, kStandInWallpapersKey);
    // Each value is enumerated twice: once for its data size, then into a buffer one character
    // longer so the text ends in zero.
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD nameLength = 16384, dataSize = 0;
        if (RegEnumValueW(wallpapers.Get(), i, name, &nameLength, nullptr, &type, nullptr, &dataSize) != ERROR_SUCCESS)
            break;
        std::vector<wchar_t> data(dataSize / sizeof(wchar_t) + 1, L'\0');
        // Reset because the first call overwrote it with the name's length.
        nameLength = 16384;
        if (RegEnumValueW(wallpapers.Get(), i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                          &dataSize) != ERROR_SUCCESS)
            break;
        // The loop ends at the first index that fails, which is normally the end of the values.
        state.wallpapers.emplace_back(base::Narrow(name), base::Narrow(data.data()));
    }
    return state;
}

std::vector<std::string> DesktopWallpaperStandIn::Calls() const {
    const base::RegistryKey key = Create(HKEY_CURRENT_USER, kStandInStateKey);
    return ReadList(key.Get(), L"Calls");
}

}  // namespace testing_support
