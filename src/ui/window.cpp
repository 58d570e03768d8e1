#include "ui/window.h"

#include "ui/application.h"

namespace ui {

Window::~Window() { DestroyWindowHandle(); }

void Window::CreateWindowHandle(const wchar_t* className, DWORD exStyle, DWORD style, int x, int y, int width,
                                int height, HWND parent) {
    Application::Instance().Initialize();
    handle_ = CreateWindowExW(exStyle, className, L"", style, x, y, width, height, parent, nullptr,
                              GetModuleHandleW(nullptr), this);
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

UtilityWindow::UtilityWindow() { CreateWindowHandle(kUtilityClass, WS_EX_TOOLWINDOW, WS_POPUP, 0, 0, 0, 0, nullptr); }

UtilityWindow::~UtilityWindow() = default;

}  // namespace ui
