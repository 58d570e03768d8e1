// The stand-in desktop wallpaper object's in-process server (desktop_wallpaper_standin.h
// describes its state and its record of calls). Built as a DLL of its own, apart from
// the program's code: it holds no state in memory, every call reads and writes its
// registry key, so whoever created it and whichever process it runs in, a test sees
// the same monitors.
#undef _WIN32_WINNT
// Raised before any system header is included, so that shobjidl.h declares the desktop wallpaper
// interface and its types.
#define _WIN32_WINNT 0x0602
#undef NTDDI_VERSION
#define NTDDI_VERSION 0x06020000

#include "desktop_wallpaper_standin.h"

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::kStandInStateKey;
using testing_support::kStandInWallpapersKey;

// The only class DllGetClassObject hands the factory out for.
constexpr CLSID kDesktopWallpaperClass = {0xc2cf3110, 0x460e, 0x4fc1, {0xb9, 0xd0, 0x8a, 0x1c, 0x0c, 0x9c, 0xc4, 0xbd}};

// Live StandIn objects and server locks; DllCanUnloadNow answers S_OK only when both are zero.
std::atomic<long> objects{0};
std::atomic<long> locks{0};

// ---- the state in the registry ----

HKEY Open(const wchar_t* key) {
    HKEY opened = nullptr;
    // Creates the key when it is missing, so reading a state that was never set finds an empty key
    // instead of failing to open.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &opened,
                        nullptr) != ERROR_SUCCESS)
        return nullptr;
    return opened;
}

std::vector<wchar_t> ReadBytes(const wchar_t* key, const wchar_t* name, DWORD* type) {
    std::vector<wchar_t> data;
    HKEY opened = Open(key);
    // When the key cannot be opened, type is left as it was, which is why every caller starts it
    // at REG_NONE.
    if (!opened) return data;
    DWORD size = 0;
    if (RegQueryValueExW(opened, name, nullptr, type, nullptr, &size) == ERROR_SUCCESS) {
        // Two wide characters past the reported size keep the data zero-terminated even when the
        // stored text lacks its terminators; 10 bytes gives 5 + 2 = 7 characters.
        data.resize(size / sizeof(wchar_t) + 2, L'\0');
        if (RegQueryValueExW(opened, name, nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
            data.clear();
    } else {
        *type = REG_NONE;
    }
    RegCloseKey(opened);
    return data;
}

std::vector<std::wstring> ReadList(const wchar_t* name) {
    DWORD type = REG_NONE;
    const std::vector<wchar_t> data = ReadBytes(kStandInStateKey, name, &type);
    std::vector<std::wstring> list;
    if (type != REG_MULTI_SZ) return list;
    // Each string ends at its own zero; an empty string, or the padding zeros from ReadBytes,
    // stops the walk.
    for (const wchar_t* p = data.data(); *p; p += std::wcslen(p) + 1) list.emplace_back(p);
    return list;
}

void WriteList(const wchar_t* name, const std::vector<std::wstring>& list) {
    std::wstring data;
    for (const std::wstring& line : list) data += line + L'\0';
    // The second zero closes the REG_MULTI_SZ; an empty list is stored as a single zero.
    data += L'\0';
    if (HKEY opened = Open(kStandInStateKey)) {
        RegSetValueExW(opened, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size() * sizeof(wchar_t)));
        RegCloseKey(opened);
    }
}

std::optional<std::wstring> ReadText(const wchar_t* key, const wchar_t* name) {
    DWORD type = REG_NONE;
    const std::vector<wchar_t> data = ReadBytes(key, name, &type);
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    return std::wstring(data.data());
}

void Record(const std::wstring& call) {
    // Each recorded call rewrites the whole Calls list with one line appended, so the lines keep
    // the order in which the calls arrived.
    std::vector<std::wstring> calls = ReadList(L"Calls");
    calls.push_back(call);
    WriteList(L"Calls", calls);
}

// The desktop's "Wallpaper" value now, to show what a restore did before a call.
std::wstring DesktopWallpaper() { return ReadText(L"Control Panel\\desktop", L"Wallpaper").value_or(L"(none)"); }

// Checked against the registry on every call, so a state a test sets is seen by objects created
// before it.
bool Listed(const std::wstring& monitor) {
    for (const std::wstring& m : ReadList(L"Monitors"))
        if (m == monitor) return true;
    return false;
}

wchar_t* TaskCopy(const std::wstring& text) {
    // Allocated with CoTaskMemAlloc because the interface's caller frees out-strings with
    // CoTaskMemFree.
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy) std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// ---- the object ----

class StandIn final : public IDesktopWallpaper {
public:
    // Counted in objects, so the DLL reports it cannot unload while any instance lives.
    StandIn() { ++objects; }
    ~StandIn() { --objects; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == __uuidof(IDesktopWallpaper)) {
            *out = static_cast<IDesktopWallpaper*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Atomic because ThreadingModel Both lets several threads hold and release the same object;
    // the object deletes itself when the count reaches zero.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE SetWallpaper(LPCWSTR monitor, LPCWSTR wallpaper) override {
        // A null monitor is recorded as (null), so the line still has all its fields.
        const std::wstring id = monitor ? monitor : L"(null)";
        Record(L"SetWallpaper\t" + id + L"\t" + (wallpaper ? wallpaper : L"(null)") + L"\t" + DesktopWallpaper());
        // The call is recorded before these checks, so refused calls show in Calls too; a
        // wallpaper is stored only for a monitor listed in Monitors.
        if (!monitor || !wallpaper || !Listed(id)) return E_INVALIDARG;
        if (HKEY opened = Open(kStandInWallpapersKey)) {
            RegSetValueExW(opened, id.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wallpaper),
                           static_cast<DWORD>((std::wcslen(wallpaper) + 1) * sizeof(wchar_t)));
            RegCloseKey(opened);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetWallpaper(LPCWSTR monitor, LPWSTR* wallpaper) override {
        const std::wstring id = monitor ? monitor : L"(null)";
        Record(L"GetWallpaper\t" + id);
        if (!wallpaper) return E_POINTER;
        *wallpaper = nullptr;
        // A null monitor skips the lookup and fails, and a monitor that has a stored wallpaper but
        // is not in Monitors fails as well.
        const std::optional<std::wstring> path = monitor ? ReadText(kStandInWallpapersKey, monitor) : std::nullopt;
        if (!path || !Listed(id)) return E_FAIL;
        *wallpaper = TaskCopy(*path);
        return *wallpaper ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetMonitorDevicePathAt(UINT index, LPWSTR* monitor) override {
        Record(L"GetMonitorDevicePathAt\t" + std::to_wstring(index));
        if (!monitor) return E_POINTER;
        *monitor = nullptr;
        const std::vector<std::wstring> monitors = ReadList(L"Monitors");
        // An index at or past the list's size is refused; with two monitors, index 2 gets
        // E_INVALIDARG.
        if (index >= monitors.size()) return E_INVALIDARG;
        *monitor = TaskCopy(monitors[index]);
        return *monitor ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetMonitorDevicePathCount(UINT* count) override {
        Record(L"GetMonitorDevicePathCount");
        if (!count) return E_POINTER;
        *count = static_cast<UINT>(ReadList(L"Monitors").size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMonitorRECT(LPCWSTR, RECT*) override { return Unused(L"GetMonitorRECT"); }
    HRESULT STDMETHODCALLTYPE SetBackgroundColor(COLORREF) override { return Unused(L"SetBackgroundColor"); }
    HRESULT STDMETHODCALLTYPE GetBackgroundColor(COLORREF*) override { return Unused(L"GetBackgroundColor"); }
    HRESULT STDMETHODCALLTYPE SetPosition(DESKTOP_WALLPAPER_POSITION position) override {
        Record(L"SetPosition\t" + std::to_wstring(static_cast<int>(position)) + L"\t" + DesktopWallpaper());
        // The value is stored as given, with no range check, so GetPosition later returns it
        // unchanged.
        if (HKEY opened = Open(kStandInStateKey)) {
            const DWORD value = static_cast<DWORD>(position);
            RegSetValueExW(opened, L"Position", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
            RegCloseKey(opened);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPosition(DESKTOP_WALLPAPER_POSITION* position) override {
        Record(L"GetPosition");
        if (!position) return E_POINTER;
        DWORD type = REG_NONE;
        const std::vector<wchar_t> data = ReadBytes(kStandInStateKey, L"Position", &type);
        // A missing Position, or one stored with another type, fails; the padding from ReadBytes
        // makes sure the four bytes copied exist.
        if (type != REG_DWORD) return E_FAIL;
        DWORD value = 0;
        std::memcpy(&value, data.data(), sizeof value);
        *position = static_cast<DESKTOP_WALLPAPER_POSITION>(value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSlideshow(IShellItemArray*) override { return Unused(L"SetSlideshow"); }
    HRESULT STDMETHODCALLTYPE GetSlideshow(IShellItemArray**) override { return Unused(L"GetSlideshow"); }
    HRESULT STDMETHODCALLTYPE SetSlideshowOptions(DESKTOP_SLIDESHOW_OPTIONS, UINT) override {
        return Unused(L"SetSlideshowOptions");
    }
    HRESULT STDMETHODCALLTYPE GetSlideshowOptions(DESKTOP_SLIDESHOW_OPTIONS*, UINT*) override {
        return Unused(L"GetSlideshowOptions");
    }
    HRESULT STDMETHODCALLTYPE AdvanceSlideshow(LPCWSTR, DESKTOP_SLIDESHOW_DIRECTION) override {
        return Unused(L"AdvanceSlideshow");
    }
    HRESULT STDMETHODCALLTYPE GetStatus(DESKTOP_SLIDESHOW_STATE*) override { return Unused(L"GetStatus"); }
    HRESULT STDMETHODCALLTYPE Enable(BOOL) override { return Unused(L"Enable"); }

private:
    // A call the program has no use for: recorded, and refused.
    static HRESULT Unused(const wchar_t* name) {
        Record(name);
        return E_NOTIMPL;
    }

    // Starts at one for the reference CreateInstance holds, which it gives up after
    // QueryInterface.
    std::atomic<ULONG> references_{1};
};

class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // One factory for the DLL's life: it counts as a lock while referenced.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++locks); }
    // Never deletes, since the factory is a static object; its count goes into locks, so
    // DllCanUnloadNow waits while anyone holds it.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--locks); }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The nothrow form turns a failed allocation into E_OUTOFMEMORY instead of an exception
        // leaving a COM call.
        auto* object = new (std::nothrow) StandIn;
        if (!object) return E_OUTOFMEMORY;
        const HRESULT result = object->QueryInterface(iid, out);
        // On success QueryInterface added the caller's reference and this drops the creator's,
        // leaving one; for an unknown interface this release reaches zero and deletes the object.
        object->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            ++locks;
        else
            --locks;
        return S_OK;
    }
};

// A single static factory for the DLL's life; DllGetClassObject hands it out through
// QueryInterface.
Factory factory;

}  // namespace

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Any other class is refused before the factory is touched, and out stays null.
    if (clsid != kDesktopWallpaperClass) return CLASS_E_CLASSNOTAVAILABLE;
    return factory.QueryInterface(iid, out);
}

extern "C" HRESULT __stdcall DllCanUnloadNow() { return objects == 0 && locks == 0 ? S_OK : S_FALSE; }
