// The form's non-visual components: the timer, the tray icon with its image list,
// and the popup menu.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/handles.h"
#include "ui/controls.h"
#include "ui/window.h"

namespace ui {

class Timer : public UtilityWindow {
public:
    // Ticks every interval from now on, until SetEnabled(false).
    explicit Timer(std::chrono::milliseconds interval = std::chrono::seconds(1));
    ~Timer() override;
    bool Enabled() const { return enabled_; }
    // Enabling starts the period afresh.
    void SetEnabled(bool enabled);
    std::chrono::milliseconds Interval() const { return std::chrono::milliseconds(interval_); }
    NotifyEvent OnTimer;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Update();
    UINT interval_;
    bool enabled_;
};

// Images of one size, each with a transparency mask.
class ImageList {
public:
    ImageList(int width, int height);
    ~ImageList();
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;
    // Adds a copy of the icon (its colour image and mask); the caller keeps the icon.
    // A null icon adds nothing.
    void AddIcon(HICON icon);
    int Count() const;
    // The size of its images.
    SIZE ImageSize() const;
    // A new icon of the image; the caller owns it.
    HICON GetIcon(int index) const;

private:
    HIMAGELIST list_;
};

class PopupMenu;

struct MenuItem {
    std::string Caption;
    NotifyEvent OnClick;
    // Shown with a check mark.
    bool Checked = false;
    // A line between items, with no caption and no command.
    bool Separator = false;
};

// The items stay where they are while the menu lives: Add's reference holds.
class PopupMenu {
public:
    PopupMenu() = default;
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    MenuItem& Add(const std::string& caption);
    MenuItem& AddSeparator();
    // Opens the menu at a screen position; returns when it closes. The chosen item's
    // handler runs under the guard.
    void Popup(int x, int y, HWND owner);

    // Called with the menu's handle while it is open (TrackPopupMenu is modal).
    std::function<void(HMENU)> OnOpened;

private:
    static void CALLBACK NotifyOpened(HWND, UINT, UINT_PTR id, DWORD);
    std::vector<std::unique_ptr<MenuItem>> items_;
};

// The notification-area icon. The mouse action table:
//   left released                       -> OnClick
//   second press of a double-click      -> restore the application, show its
//                                          taskbar entry, bring it forward
//   right released                      -> the popup menu at the mouse position
// It adds itself again when the shell restarts and goes at destruction.
class TrayIcon : public UtilityWindow {
public:
    static constexpr UINT kCallbackMessage = WM_APP + 77;

    // Adds the icon, which it then owns; throws base::OutOfResourcesError when the
    // shell refuses it.
    TrayIcon(HICON icon, PopupMenu* menu);
    ~TrayIcon() override;
    NotifyEvent OnClick;
    // Whether the shell holds the icon, as far as the icon last heard from it.
    bool Added() const { return added_; }
    // Takes the icon out of the notification area for good: it answers no mouse
    // action from then on and does not come back with a restarted shell.
    void Remove();

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    bool Notify(DWORD action);
    void Restore();
    void ShowMenu();
    base::IconHandle icon_;
    PopupMenu* menu_;
    bool added_ = false;
    bool removed_ = false;
    UINT taskbarCreated_;
};

}  // namespace ui
