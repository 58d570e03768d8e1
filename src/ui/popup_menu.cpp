#include "ui/popup_menu.h"

#include "base/handles.h"
#include "base/text.h"
#include "ui/application.h"

namespace ui {

MenuItem& PopupMenu::Add(const std::string& caption) {
    items_.push_back(std::make_unique<MenuItem>(MenuItem{caption, nullptr}));
    return *items_.back();
}

MenuItem& PopupMenu::AddSeparator() {
    MenuItem& line = Add("");
    line.Separator = true;
    return line;
}

// An item's command is its place in the list plus one: TrackPopupMenu answers 0 for
// "nothing chosen".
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
    UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, owner, nullptr));
    // Lets the menu close properly when the owner was made foreground just for it.
    PostMessageW(owner, WM_NULL, 0, 0);
    owned.Reset();
    if (command >= 1 && command <= items_.size()) {
        MenuItem& item = *items_[command - 1];
        if (item.OnClick) Guarded([&] { item.OnClick(); });
    }
}

}  // namespace ui
