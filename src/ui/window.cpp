/*
 * Ties each Window object to its system window and sends the window's messages to the object.
 * CreateWindowHandle passes the object as the creation parameter. WindowProc picks it up at
 * WM_NCCREATE, stores it in GWLP_USERDATA, and from then on finds it there and calls the virtual
 * HandleMessage under Application's exception handler. DestroyWindowHandle clears that slot first,
 * so the messages of the destruction fall to the default procedure.
 */
#include "ui/window.h"

#include "base/exception.h"
#include "base/text.h"
#include "ui/application.h"
#include "ui/program_icon.h"

namespace ui {

std::string ReadWindowText(HWND window) {
    int n = GetWindowTextLengthW(window);
    // The buffer holds one character more than the length, for the terminating null that
    // GetWindowTextW writes; "abc" takes four.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(window, text.data(), n + 1);
    // Cut to the count actually copied, which excludes the null and can be less than the length
    // asked for before.
    text.resize(static_cast<size_t>(n));
    return base::Narrow(text);
}

void WriteWindowText(HWND window, const std::string& text) { SetWindowTextW(window, base::Widen(text).c_str()); }

HWND CreateWindowOrThrow(const WindowSpec& spec, void* param) {
    HWND window = CreateWindowExW(spec.exStyle, spec.className, spec.caption, spec.style, spec.x, spec.y, spec.width,
                                  spec.height, spec.parent, nullptr, GetModuleHandleW(nullptr), param);
    if (!window) throw base::OutOfResourcesError(base::SystemMessage(GetLastError()));
    return window;
}

void RegisterWindowClass(const wchar_t* className, WNDPROC procedure, UINT style) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The program icon when the executable carries one; the small icon comes from
    // the same resource.
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ZORVANE_PROGRAM_ICON));
    // Without such a resource the stock application icon is used.
    if (!wc.hIcon) wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
}

void RegisterWindowClasses() {
    // Only forms take CS_DBLCLKS, so only they receive double-click messages; both classes share
    // one procedure.
    RegisterWindowClass(kFormClass, &Window::WindowProc, CS_DBLCLKS);
    RegisterWindowClass(kUtilityClass, &Window::WindowProc, 0);
}

Window::~Window() { DestroyWindowHandle(); }

void Window::CreateWindowHandle(WindowSpec spec, WindowOwner owner) {
    Application& application = Application::Instance();
    application.Initialize();
    // Initialize runs before Handle is read; the application's window becomes the parent, which
    // for a popup or overlapped window makes it the owner.
    if (owner == WindowOwner::Application) spec.parent = application.Handle();
    try {
        handle_ = CreateWindowOrThrow(spec, this);
    } catch (...) {
        // WM_NCCREATE may have handed over a window that did not survive its creation.
        handle_ = nullptr;
        throw;
    }
}

void Window::DestroyWindowHandle() {
    if (!handle_) return;
    HWND h = handle_;
    // From ~Window the derived parts are gone: the destruction's messages go to the default.
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    handle_ = nullptr;
    DestroyWindow(h);
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) { return Default(msg, wp, lp); }

LRESULT CALLBACK Window::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* self = nullptr;
    // WM_NCCREATE is the first message that carries the creation parameter; any message sent
    // before it finds no object in GWLP_USERDATA and goes to DefWindowProcW below.
    if (msg == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->handle_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    // An exception must not leave this callback into the system, so it goes to Application and the
    // message is answered with 0.
    try {
        return self->HandleMessage(msg, wp, lp);
    } catch (...) {
        Application::Instance().HandleException();
        return 0;
    }
}

void SetTopMost(HWND window, bool topMost) {
    constexpr UINT kZOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (!topMost)
        if (HWND owner = GetWindow(window, GW_OWNER)) SetWindowPos(owner, HWND_BOTTOM, 0, 0, 0, 0, kZOrderOnly);
    SetWindowPos(window, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kZOrderOnly);
}

UtilityWindow::UtilityWindow() {
    // Created without WS_VISIBLE, so it stays hidden; WS_EX_TOOLWINDOW keeps it off the taskbar.
    CreateWindowHandle({.className = kUtilityClass, .style = WS_POPUP, .exStyle = WS_EX_TOOLWINDOW});
}

}  // namespace ui
