#include "ui/window.h"

#include "base/exception.h"
#include "base/text.h"
#include "ui/application.h"

namespace ui {

std::string ReadWindowText(HWND window) {
    int n = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(window, text.data(), n + 1);
    text.resize(static_cast<size_t>(n));
    return base::Narrow(text);
}

void WriteWindowText(HWND window, const std::string& text) { SetWindowTextW(window, base::Widen(text).c_str()); }

Window::~Window() { DestroyWindowHandle(); }

void Window::CreateWindowHandle(const wchar_t* className, DWORD exStyle, DWORD style, int x, int y, int width,
                                int height, HWND parent) {
    Application::Instance().Initialize();
    try {
        handle_ = CreateWindowOrThrow(exStyle, className, L"", style, x, y, width, height, parent, this);
    } catch (...) {
        // WM_NCCREATE may have handed over a window that did not survive its creation.
        handle_ = nullptr;
        throw;
    }
}

void Window::DestroyWindowHandle() {
    if (!handle_) return;
    HWND h = handle_;
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    handle_ = nullptr;
    DestroyWindow(h);
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) { return Default(msg, wp, lp); }

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* self = nullptr;
    if (msg == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->handle_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    try {
        return self->HandleMessage(msg, wp, lp);
    } catch (...) {
        Application::Instance().HandleException();
        return 0;
    }
}

HWND CreateWindowOrThrow(DWORD exStyle, const wchar_t* className, const wchar_t* caption, DWORD style, int x, int y,
                         int width, int height, HWND parent, void* param) {
    HWND window = CreateWindowExW(exStyle, className, caption, style, x, y, width, height, parent, nullptr,
                                  GetModuleHandleW(nullptr), param);
    if (!window) throw base::OutOfResourcesError(base::SystemMessage(GetLastError()));
    return window;
}

void SetTopMost(HWND window, bool topMost) {
    constexpr UINT kZOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (!topMost)
        if (HWND owner = GetWindow(window, GW_OWNER)) SetWindowPos(owner, HWND_BOTTOM, 0, 0, 0, 0, kZOrderOnly);
    SetWindowPos(window, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kZOrderOnly);
}

UtilityWindow::UtilityWindow() { CreateWindowHandle(kUtilityClass, WS_EX_TOOLWINDOW, WS_POPUP, 0, 0, 0, 0, nullptr); }

}  // namespace ui
