// Owners for the system's handles: each closes what it holds when it goes, on every
// path out of a scope, exceptions included. They move and never copy, so a handle
// has exactly one owner.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <utility>

namespace base {

// One handle of a kind its Traits describe: the handle type, the value that means
// "none" and the call that closes it.
template <class Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    Handle Get() const noexcept { return handle_; }
    bool Valid() const noexcept { return handle_ != Traits::None(); }
    explicit operator bool() const noexcept { return Valid(); }

    // Gives the handle up without closing it.
    Handle Release() noexcept { return std::exchange(handle_, Traits::None()); }
    // Closes the handle held, if any, and takes the new one.
    void Reset(Handle handle = Traits::None()) noexcept {
        Handle old = std::exchange(handle_, handle);
        if (old != Traits::None()) Traits::Close(old);
    }
    // For functions that hand a handle out through a pointer: closes the one held
    // and returns where the new one goes.
    Handle* Receive() noexcept {
        Reset();
        return &handle_;
    }

private:
    Handle handle_ = Traits::None();
};

struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle None() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { CloseHandle(h); }
};

struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle None() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { FindClose(h); }
};

// The kinds where null means none: the handle type and the call that closes it are
// all that differs between them.
template <class H, auto CloseFunction>
struct NullHandleTraits {
    using Handle = H;
    static Handle None() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { CloseFunction(h); }
};
template <class H, auto CloseFunction>
using NullHandle = UniqueHandle<NullHandleTraits<H, CloseFunction>>;

// A COM interface pointer: the reference it holds is released when it goes.
template <class Interface>
struct ComReferenceTraits {
    using Handle = Interface*;
    static Handle None() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { h->Release(); }
};

// A file opened by CreateFile (CloseHandle).
using FileHandle = UniqueHandle<FileHandleTraits>;
// A search started by FindFirstFile (FindClose).
using FindHandle = UniqueHandle<FindHandleTraits>;
// A mutex, event, process or thread handle, or a pipe's end (CloseHandle).
using KernelObject = NullHandle<HANDLE, &CloseHandle>;
// An open registry key (RegCloseKey).
using RegistryKey = NullHandle<HKEY, &RegCloseKey>;
// A window of the program's own that no class of the window layer holds: a tool
// tip, a message-only window (DestroyWindow).
using WindowHandle = NullHandle<HWND, &DestroyWindow>;
// Memory the system hands out to be freed with LocalFree: message texts, SIDs and
// security descriptors as text.
using LocalMemory = NullHandle<HLOCAL, &LocalFree>;
// A pen, brush, bitmap or other GDI object (DeleteObject). Deselect it first: a
// SelectedObject declared after it does so before it goes.
template <class T>
using GdiObject = NullHandle<T, &DeleteObject>;
// A memory device context from CreateCompatibleDC (DeleteDC).
using MemoryDc = NullHandle<HDC, &DeleteDC>;
// An icon made by the program (DestroyIcon).
using IconHandle = NullHandle<HICON, &DestroyIcon>;
// A menu not attached to a window (DestroyMenu).
using MenuHandle = NullHandle<HMENU, &DestroyMenu>;
// An image list (ImageList_Destroy; the user links comctl32).
using ImageListHandle = NullHandle<HIMAGELIST, &ImageList_Destroy>;
// A COM interface pointer (Release); Receive() is where CoCreateInstance or
// QueryInterface puts a new one.
template <class Interface>
class ComPointer : public UniqueHandle<ComReferenceTraits<Interface>> {
public:
    using UniqueHandle<ComReferenceTraits<Interface>>::UniqueHandle;

    Interface* operator->() const noexcept { return this->Get(); }
    // The same object through another of its interfaces; empty when it has none.
    template <class Other>
    ComPointer<Other> As() const noexcept {
        ComPointer<Other> other;
        if (this->Get()) this->Get()->QueryInterface(__uuidof(Other), reinterpret_cast<void**>(other.Receive()));
        return other;
    }
};

// An object selected into a device context for the scope: the object it replaced is
// selected again when the scope ends, so neither the DC nor the object goes while the
// object is still selected. Not for regions (SelectObject answers those with a kind
// of region, not with the one replaced).
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), replaced_(SelectObject(dc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() {
        if (replaced_ && replaced_ != HGDI_ERROR) SelectObject(dc_, replaced_);
    }

    // Whether the selection took place.
    explicit operator bool() const noexcept { return replaced_ && replaced_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ replaced_;
};

// The COM library on this thread for the scope, single-threaded apartment. Every
// successful initialisation (S_FALSE too: it was on already) is matched by the
// uninitialisation at the end; a refused one (another threading model) is not.
class ComScope {
public:
    ComScope() noexcept : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }

    HRESULT Result() const noexcept { return result_; }

private:
    HRESULT result_;
};

// A window's (or, for no window, the screen's) device context from GetDC, released
// when the scope ends.
class WindowDc {
public:
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    WindowDc(WindowDc&& other) noexcept : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
    WindowDc& operator=(WindowDc&&) = delete;
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }

    HDC Get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// The painting of one WM_PAINT: BeginPaint at the start, EndPaint when the scope ends,
// so a failing paint never leaves the update region open.
class PaintDc {
public:
    explicit PaintDc(HWND window) noexcept : window_(window), dc_(BeginPaint(window, &paint_)) {}
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    ~PaintDc() { EndPaint(window_, &paint_); }

    HDC Get() const noexcept { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// Runs an action when the scope ends, however it ends, unless dismissed.
template <class Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) noexcept(noexcept(Action(std::move(action)))) : action_(std::move(action)) {}
    ScopeExit(ScopeExit&& other) noexcept(noexcept(Action(std::move(other.action_))))
        : action_(std::move(other.action_)), active_(std::exchange(other.active_, false)) {}
    ScopeExit& operator=(ScopeExit&&) = delete;
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (active_) action_();
    }

    void Dismiss() noexcept { active_ = false; }

private:
    Action action_;
    bool active_ = true;
};

}  // namespace base
