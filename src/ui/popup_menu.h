// A popup menu of items made once: built afresh each time it opens, so every item
// shows its caption and check mark as they stand then.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/events.h"

namespace ui {

struct MenuItem {
    // An item that runs onClick.
    static MenuItem Command(std::string caption, NotifyEvent onClick) {
        MenuItem item;
        item.Caption = std::move(caption);
        item.OnClick = std::move(onClick);
        return item;
    }

    std::string Caption;
    NotifyEvent OnClick;
    // Shown with a check mark.
    bool Checked = false;
    // A line between items, with no caption and no command.
    bool Separator = false;
    // The items of its submenu: an item with any opens them, and its own OnClick does
    // not run.
    std::vector<MenuItem> Items;
};

// The caption as a menu shows it: "&" shows itself, not an underline under the next
// letter (file names may hold one).
std::string LiteralMenuCaption(const std::string& caption);

// The items stay where they are while the menu lives: Add's reference holds.
class PopupMenu {
public:
    PopupMenu() = default;
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    MenuItem& Add(const std::string& caption);
    MenuItem& AddSeparator();
    // Opens the menu at a screen position; returns when it closes. OnPopup runs first
    // (under the guard), to set the items as they stand; the chosen item's handler
    // runs under the guard.
    void Popup(int x, int y, HWND owner);

    NotifyEvent OnPopup;

private:
    std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace ui
