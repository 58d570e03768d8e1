#include "ui/popup_menu.h"

#include "base/handles.h"
#include "base/text.h"
#include "ui/application.h"

namespace ui {

MenuItem& PopupMenu::Add(const std::string& caption) {
    items_.push_back(std::make_unique<MenuItem>(MenuItem::Command(caption, nullptr)));
    return *items_.back();
}

MenuItem& PopupMenu::AddSeparator() {
    MenuItem& line = Add("");
    line.Separator = true;
    return line;
}

std::string LiteralMenuCaption(const std::string& caption) {
    std::string literal;
    for (const char c : caption) {
        literal += c;
        if (c == '&') literal += '&';
    }
    return literal;
}

namespace {

// Appends the items to the menu; each item's command is its place in `commands` plus
// one: TrackPopupMenu answers 0 for "nothing chosen".
void AppendItems(HMENU menu, const std::vector<MenuItem*>& items, std::vector<MenuItem*>& commands) {
    for (MenuItem* item : items) {
        const UINT checked = item->Checked ? MF_CHECKED : MF_UNCHECKED;
        if (item->Separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else if (!item->Items.empty()) {
            HMENU submenu = CreatePopupMenu();
            std::vector<MenuItem*> subitems;
            for (MenuItem& subitem : item->Items) subitems.push_back(&subitem);
            AppendItems(submenu, subitems, commands);
            // The menu owns the submenu from here on, and destroys it with itself.
            AppendMenuW(menu, MF_POPUP | MF_STRING | checked, reinterpret_cast<UINT_PTR>(submenu),
                        base::Widen(item->Caption).c_str());
        } else {
            commands.push_back(item);
            AppendMenuW(menu, MF_STRING | checked, commands.size(), base::Widen(item->Caption).c_str());
        }
    }
}

}  // namespace

void PopupMenu::Popup(int x, int y, HWND owner) {
    if (OnPopup) Guarded([&] { OnPopup(); });
    base::MenuHandle owned(CreatePopupMenu());
    std::vector<MenuItem*> items, commands;
    for (const std::unique_ptr<MenuItem>& item : items_) items.push_back(item.get());
    AppendItems(owned.Get(), items, commands);
    UINT command = static_cast<UINT>(TrackPopupMenu(
        owned.Get(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, owner, nullptr));
    // Lets the menu close properly when the owner was made foreground just for it.
    PostMessageW(owner, WM_NULL, 0, 0);
    owned.Reset();
    if (command >= 1 && command <= commands.size()) {
        // A copy: the handler may change the items it came from.
        const NotifyEvent onClick = commands[command - 1]->OnClick;
        if (onClick) Guarded([&] { onClick(); });
    }
}

}  // namespace ui
