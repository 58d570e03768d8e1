// A popup menu of items made once: built afresh each time it opens, so every item
// shows its caption and check mark as they stand then.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/events.h"

namespace ui {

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

private:
    std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace ui
