#include "ui/application.h"

#include <commctrl.h>

#include "base/exception.h"
#include "base/text.h"
#include "ui/form.h"
#include "ui/program_icon.h"

namespace ui {
namespace {
constexpr const wchar_t* kApplicationClass = L"ZorvaneApplication";

// A form of this program that has child controls on it.
bool HostsChildControls(HWND window) {
    if (!(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)) return false;
    wchar_t name[32];
    return GetClassNameW(window, name, 32) > 0 && lstrcmpW(name, kFormClass) == 0;
}

}  // namespace

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

Application& Application::Instance() {
    static Application application;
    return application;
}

void Application::Initialize() {
    if (handle_) return;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    RegisterWindowClass(kApplicationClass, &Application::WindowProc, 0);
    RegisterWindowClasses();
    const std::wstring title = base::Widen(title_);
    handle_ = CreateWindowOrThrow({.className = kApplicationClass,
                                   .caption = title.c_str(),
                                   .style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                   .x = GetSystemMetrics(SM_CXSCREEN) / 2,
                                   .y = GetSystemMetrics(SM_CYSCREEN) / 2});
    // The taskbar entry and the task switcher show the program icon.
    largeIcon_ = LoadProgramIcon(GetSystemMetrics(SM_CXICON));
    smallIcon_ = LoadProgramIcon(GetSystemMetrics(SM_CXSMICON));
    if (largeIcon_) SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon_.Get()));
    if (smallIcon_) SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.Get()));
}

void Application::SetTitle(const std::string& title) {
    title_ = title;
    if (handle_) SetWindowTextW(handle_, base::Widen(title_).c_str());
}

void Application::SetMainForm(Form* form) {
    if (!mainForm_) mainForm_ = form;
}

void Application::FormDestroyed(Form* form) {
    if (mainForm_ == form) mainForm_ = nullptr;
}

// The entry is shown first and the main form's show event hides it again. A main
// form that is shown already (a timer tick during the start-up walk changed the
// picture) has had that show, and another will not come: the entry is then left
// hidden. A minimized start shows the minimized entry alone, also then.
void Application::Run(int showCommand) {
    if (mainForm_) {
        if (showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINNOACTIVE) {
            minimized_ = true;
            // The minimize stands in for the first show: the restore shows the form.
            hiddenByMinimize_ = true;
            if (mainForm_->Visible()) mainForm_->Hide();
            ShowWindow(handle_, SW_SHOWMINNOACTIVE);
        } else {
            if (!mainForm_->Visible()) ShowWindow(handle_, SW_SHOWNOACTIVATE);
            if (showCommand == SW_SHOWMAXIMIZED) mainForm_->SetWindowState(WindowState::Maximized);
            mainForm_->Show();
        }
    }
    MSG msg;
    while (!terminated_) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            terminated_ = true;
            break;
        }
        Dispatch(msg);
    }
    // The quit request the loop ended on is taken now: left pending, it would close
    // at once every box the exit opens (a save that fails) before anyone read it.
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

void Application::Terminate() {
    if (terminated_) return;
    terminated_ = true;
    PostQuitMessage(0);
}

void Application::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            terminated_ = true;
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        Dispatch(msg);
    }
}

void Application::Dispatch(MSG& msg) {
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root && HostsChildControls(root) && IsDialogMessageW(root, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void Application::HandleException() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {  // base::Error's what() is its message
        ShowException(e.what());
    } catch (...) {
        ShowException("");
    }
}

ModalScope::ModalScope() {
    EnumThreadWindows(GetCurrentThreadId(), &ModalScope::Disable, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK ModalScope::Disable(HWND window, LPARAM scope) {
    // EnableWindow answers whether the window was disabled before.
    if (EnableWindow(window, FALSE)) return TRUE;
    try {
        reinterpret_cast<ModalScope*>(scope)->disabled_.push_back(window);
        return TRUE;
    } catch (...) {
        // Nothing leaves the callback; a window that cannot be noted is not left disabled.
        EnableWindow(window, TRUE);
        return FALSE;
    }
}

ModalScope::~ModalScope() {
    for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it)
        if (IsWindow(*it)) EnableWindow(*it, TRUE);
}

void Application::ShowException(const std::string& message) noexcept {
    // A failure while a box is open is not stacked on it: timer ticks go on inside
    // the box and could otherwise pile up boxes without end.
    if (inErrorBox_) return;
    inErrorBox_ = true;
    try {
        std::string text = ErrorBoxText(message);
        // Modal to the whole program, the box that tests put in its place included.
        ModalScope modal;
        if (errorBox_)
            errorBox_(text, title_);
        else
            MessageBoxW(handle_, base::Widen(text).c_str(), base::Widen(title_).c_str(), MB_OK | MB_ICONERROR);
    } catch (...) {}
    inErrorBox_ = false;
}

void Application::Minimize() {
    if (minimized_) return;
    minimized_ = true;
    hiddenByMinimize_ = mainForm_ && mainForm_->Visible();
    if (hiddenByMinimize_) mainForm_->Hide();
    ShowWindow(handle_, SW_MINIMIZE);
    if (OnMinimize) OnMinimize();
}

void Application::Restore() {
    if (!minimized_) return;
    minimized_ = false;
    ShowWindow(handle_, SW_RESTORE);
    if (mainForm_ && hiddenByMinimize_) mainForm_->Show();
    hiddenByMinimize_ = false;
    if (OnRestore) OnRestore();
}

// The application window itself counts only when no form of it is shown: it is an
// empty window that stands for the taskbar entry.
HWND Application::ActiveWindow() const {
    HWND active = GetActiveWindow();
    if (active && active != handle_ && GetWindow(active, GW_OWNER) == handle_) return active;
    if (mainForm_ && mainForm_->Visible()) return mainForm_->Handle();
    if (active && active == handle_) return active;
    return nullptr;
}

void Application::BringToFront() {
    HWND target = ActiveWindow();
    SetForegroundWindow(target ? target : handle_);
}

LRESULT CALLBACK Application::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Application& app = Instance();
    if (!app.handle_ || hwnd != app.handle_) return DefWindowProcW(hwnd, msg, wp, lp);
    try {
        return app.HandleMessage(msg, wp, lp);
    } catch (...) {
        app.HandleException();
        return 0;
    }
}

LRESULT Application::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_MINIMIZE: Minimize(); return 0;
        case SC_RESTORE: Restore(); return 0;
        case SC_CLOSE:
            if (mainForm_) mainForm_->Close();
            return 0;
        }
        break;
    case WM_CLOSE:
        if (mainForm_) mainForm_->Close();
        return 0;
    // Nothing here objects to the end of the session; the exit work runs when it
    // really ends.
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
        if (wp) {
            if (OnEndSession) OnEndSession();
            Terminate();
        }
        return 0;
    }
    return DefWindowProcW(handle_, msg, wp, lp);
}

}  // namespace ui
