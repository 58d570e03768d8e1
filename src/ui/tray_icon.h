// The notification-area icon. The mouse action table:
//   left released                       -> OnClick
//   second press of a double-click      -> restore the application, show its
//                                          taskbar entry, bring it forward
//   right released                      -> the popup menu at the mouse position
// It adds itself again when the shell restarts and goes at destruction.
#pragma once

#include <windows.h>

#include "base/handles.h"
#include "ui/events.h"
#include "ui/popup_menu.h"
#include "ui/window.h"

namespace ui {

class TrayIcon : public UtilityWindow {
public:
    // What the shell sends the icon's window for a mouse action, and the icon's id
    // among the window's icons (it has one).
    static constexpr UINT kCallbackMessage = WM_APP + 77;
    static constexpr UINT kIconId = 1;

    // Adds the icon with the picture, which it then owns; the menu opens on a right
    // click and must outlive the icon. Throws base::OutOfResourcesError when the
    // shell refuses the icon.
    TrayIcon(base::IconHandle picture, PopupMenu& menu);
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
    base::IconHandle picture_;
    PopupMenu& menu_;
    bool added_ = false;
    bool removed_ = false;
    UINT taskbarCreated_;
};

}  // namespace ui
