/*
 * Keeps a notification-area icon registered with the shell through the object's own hidden window,
 * which receives the shell's mouse callbacks. added_ records whether the shell holds the icon.
 * After Remove, removed_ makes the window pass every message to default handling, including the
 * shell-restart broadcast. A shell restart adds the icon again, and a real session end deletes it.
 */
#include "ui/tray_icon.h"

#include <shellapi.h>

#include <utility>

#include "base/exception.h"
#include "ui/application.h"

namespace ui {

TrayIcon::TrayIcon(base::IconHandle picture, PopupMenu& menu)
    : picture_(std::move(picture)), menu_(menu), taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {
    // Throwing on refusal means no tray icon object exists without its icon in the shell.
    if (!Notify(NIM_ADD)) throw base::OutOfResourcesError("Cannot Create System Shell Notification Icon");
    added_ = true;
}

TrayIcon::~TrayIcon() {
    if (added_) Notify(NIM_DELETE);
}

bool TrayIcon::Notify(DWORD action) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = Handle();
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON;  // no tooltip
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = picture_.Get();
    return Shell_NotifyIconW(action, &data) != FALSE;
}

void TrayIcon::Remove() {
    removed_ = true;
    if (added_) Notify(NIM_DELETE);
    added_ = false;
}

void TrayIcon::Restore() {
    Application& app = Application::Instance();
    app.Restore();
    ShowWindow(app.Handle(), SW_SHOW);
    app.BringToFront();
}

void TrayIcon::ShowMenu() {
    Application& app = Application::Instance();
    HWND active = app.ActiveWindow();
    // The menu's owner must be in the foreground for the menu to close when the user clicks away.
    // The active application window is used if there is one, otherwise this hidden window.
    HWND owner = active ? active : Handle();
    SetForegroundWindow(owner);
    POINT pos{};
    GetCursorPos(&pos);
    menu_.Popup(pos.x, pos.y, owner);
}

LRESULT TrayIcon::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (removed_) return Default(msg, wp, lp);
    if (msg == kCallbackMessage) {
        // The shell puts the mouse message in lParam.
        switch (static_cast<UINT>(lp)) {
        case WM_LBUTTONUP:
            if (OnClick) Guarded([&] { OnClick(); });
            break;
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK: Restore(); break;
        case WM_RBUTTONUP: ShowMenu(); break;
        }
        return 0;
    }
    // A failed registration gives zero, and the check keeps a message of zero from being taken for
    // the shell's restart.
    if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
        // A restarted shell has lost the icon and takes it again; one that still holds
        // it refuses the add and accepts a change. Either way the icon is there.
        added_ = Notify(NIM_ADD) || Notify(NIM_MODIFY);
        return 0;
    }
    switch (msg) {
    // The session may end. A WM_ENDSESSION with a nonzero wParam means it really ends, so the icon
    // is deleted then.
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
        if (wp && added_) {
            Notify(NIM_DELETE);
            added_ = false;
        }
        return 0;
    }
    return Default(msg, wp, lp);
}

}  // namespace ui
