/*
 * Four helpers: a timer, an icon list, a popup menu and a notification-area icon. Timer and
 * TrayIcon receive messages on their own window: Timer uses timer id 1 there, and TrayIcon gets
 * its icon's mouse events as kCallbackMessage. PopupMenu builds a fresh system menu on each Popup,
 * gives item i the command i + 1 and runs the chosen item's OnClick once the menu is gone. While
 * the menu is open, the file-level g_openMenu carries it to a timer callback that reports
 * OnOpened. A TrayIcon also takes over the application's minimize and restore hooks until it is
 * destroyed.
 */
#include "ui/components.h"

#include <shellapi.h>

#include <memory>

#include "base/exception.h"
#include "base/text.h"
#include "ui/application.h"

namespace ui {

// The timer starts enabled; an interval of 0 makes Update start nothing.
Timer::Timer(std::chrono::milliseconds interval) : interval_(static_cast<UINT>(interval.count())), enabled_(true) {
    Update();
}

Timer::~Timer() {
    if (Handle()) KillTimer(Handle(), 1);
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Update();
}

void Timer::Update() {
    // Killing first means a change of state never leaves the previous timer running.
    KillTimer(Handle(), 1);
    if (enabled_ && interval_ > 0) SetTimer(Handle(), 1, interval_, nullptr);
}

LRESULT Timer::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == 1) {
        // wp is the timer id. The enabled_ check drops a WM_TIMER that was already queued before
        // the timer was disabled.
        if (enabled_ && OnTimer) Guarded([&] { OnTimer(); });
        return 0;
    }
    return Default(msg, wp, lp);
}

ImageList::ImageList(int width, int height)
    : list_(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 1, 1)) {}

ImageList::~ImageList() {
    if (list_) ImageList_Destroy(list_);
}

void ImageList::AddIcon(HICON icon) {
    // -1 appends the icon; a null icon is ignored.
    if (icon) ImageList_ReplaceIcon(list_, -1, icon);
}

int ImageList::Count() const { return ImageList_GetImageCount(list_); }

SIZE ImageList::ImageSize() const {
    int width = 0, height = 0;
    ImageList_GetIconSize(list_, &width, &height);
    return {width, height};
}

HICON ImageList::GetIcon(int index) const { return ImageList_GetIcon(list_, index, ILD_NORMAL); }

MenuItem& PopupMenu::Add(const std::string& caption) {
    // The items are held by pointer, so the returned reference stays valid as the vector grows.
    items_.push_back(std::make_unique<MenuItem>(MenuItem{caption, nullptr}));
    return *items_.back();
}

MenuItem& PopupMenu::AddSeparator() {
    MenuItem& line = Add("");
    line.Separator = true;
    return line;
}

namespace {
// A single slot, so only one open menu at a time is tracked.
struct OpenMenu {
    PopupMenu* menu = nullptr;
    HMENU handle = nullptr;
} g_openMenu;
}  // namespace

void CALLBACK PopupMenu::NotifyOpened(HWND, UINT, UINT_PTR id, DWORD) {
    // A thread timer with no window; killing it first makes the callback run only once.
    KillTimer(nullptr, id);
    OpenMenu open = g_openMenu;
    if (open.menu && open.menu->OnOpened) open.menu->OnOpened(open.handle);
}

void PopupMenu::Popup(int x, int y, HWND owner) {
    base::MenuHandle owned(CreatePopupMenu());
    HMENU menu = owned.Get();
    for (size_t i = 0; i < items_.size(); ++i) {
        const MenuItem& item = *items_[i];
        if (item.Separator)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu, MF_STRING | (item.Checked ? MF_CHECKED : MF_UNCHECKED), i + 1,
                        base::Widen(item.Caption).c_str());
    }
    UINT_PTR observer = 0;
    if (OnOpened) {
        // TrackPopupMenu does not return until the menu closes: tell the observer from
        // inside the menu's own loop.
        g_openMenu = {this, menu};
        observer = SetTimer(nullptr, 0, 10, &PopupMenu::NotifyOpened);
    }
    UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, owner, nullptr));
    if (observer) KillTimer(nullptr, observer);
    g_openMenu = {};
    // Lets the menu close properly when the owner was made foreground just for it.
    PostMessageW(owner, WM_NULL, 0, 0);
    // The menu is destroyed before any item's OnClick runs.
    owned.Reset();
    if (command >= 1 && command <= items_.size()) {
        MenuItem& item = *items_[command - 1];
        if (item.OnClick) Guarded([&] { item.OnClick(); });
    }
}

TrayIcon::TrayIcon(HICON icon, PopupMenu* menu)
    : icon_(icon), menu_(menu), taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {
    // Without the icon there is no object: construction throws.
    if (!Notify(NIM_ADD)) throw base::OutOfResourcesError("Cannot Create System Shell Notification Icon");
    added_ = true;
    // While the icon is there, the program minimized through its taskbar entry is
    // reachable through the icon alone; a restore there acts as one on the icon.
    Application& app = Application::Instance();
    app.OnMinimize = [&app] { ShowWindow(app.Handle(), SW_HIDE); };
    app.OnRestore = [&app] {
        ShowWindow(app.Handle(), SW_SHOW);
        app.BringToFront();
    };
}

TrayIcon::~TrayIcon() {
    Application& app = Application::Instance();
    app.OnMinimize = nullptr;
    app.OnRestore = nullptr;
    if (added_) Notify(NIM_DELETE);
}

bool TrayIcon::Notify(DWORD action) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = Handle();
    // The icon is identified by window and uID 1, and the same data serves add, modify and delete.
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_ICON;  // no tooltip
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon_.Get();
    return Shell_NotifyIconW(action, &data) != FALSE;
}

void TrayIcon::Remove() {
    // removed_ makes HandleMessage ignore all icon events from now on.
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
    if (!menu_) return;
    Application& app = Application::Instance();
    HWND active = app.ActiveWindow();
    HWND owner = active ? active : Handle();
    // The owner is made foreground so that the menu closes when the user clicks elsewhere.
    SetForegroundWindow(owner);
    POINT pos{};
    GetCursorPos(&pos);
    menu_->Popup(pos.x, pos.y, owner);
}

LRESULT TrayIcon::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (removed_) return Default(msg, wp, lp);
    if (msg == kCallbackMessage) {
        // lp carries the mouse message that happened on the icon.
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
    // A failed registration leaves 0, which would otherwise match message 0, WM_NULL.
    if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
        // A restarted shell has lost the icon and takes it again; one that still holds
        // it refuses the add and accepts a change. Either way the icon is there.
        added_ = Notify(NIM_ADD) || Notify(NIM_MODIFY);
        return 0;
    }
    switch (msg) {
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
        // A nonzero wp means the session really ends, so the icon is taken away.
        if (wp && added_) {
            Notify(NIM_DELETE);
            added_ = false;
        }
        return 0;
    }
    return Default(msg, wp, lp);
}

}  // namespace ui
