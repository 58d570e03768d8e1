#include "app/hotkeys.h"

#include <initializer_list>

#include "base/text.h"
#include "ui/application.h"

namespace app {
namespace {

std::string KeyName(UINT key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key <= VK_F24) return "F" + std::to_string(key - VK_F1 + 1);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return "Num " + std::to_string(key - VK_NUMPAD0);
    switch (key) {
    case VK_RIGHT: return "Вправо";
    case VK_LEFT: return "Влево";
    case VK_UP: return "Вверх";
    case VK_DOWN: return "Вниз";
    case VK_PAUSE: return "Pause";
    case VK_CANCEL: return "Break";
    case VK_SPACE: return "Пробел";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_INSERT: return "Insert";
    case VK_DELETE: return "Delete";
    default: break;
    }
    // What the keyboard layout calls the key; its code when it gives no name.
    const UINT scanCode = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    wchar_t name[64] = {};
    if (scanCode != 0 && GetKeyNameTextW(static_cast<LONG>(scanCode << 16), name, 64) > 0) return base::Narrow(name);
    return "#" + std::to_string(key);
}

// A key held down does not repeat the command.
UINT ModifiersOf(const settings::KeyCombination& c) {
    return (c.ctrl ? MOD_CONTROL : 0u) | (c.alt ? MOD_ALT : 0u) | (c.shift ? MOD_SHIFT : 0u) | MOD_NOREPEAT;
}

}  // namespace

std::string CombinationName(const settings::KeyCombination& combination) {
    if (combination.key == 0) return "";
    std::string name;
    if (combination.ctrl) name += "Ctrl+";
    if (combination.alt) name += "Alt+";
    if (combination.shift) name += "Shift+";
    return name + KeyName(combination.key);
}

Hotkeys::~Hotkeys() { Unregister(); }

void Hotkeys::Register(const settings::HotkeyCombinations& combinations) {
    Unregister();
    registered_ = true;
    struct Wanted {
        const settings::KeyCombination& combination;
        Command command;
    };
    std::vector<settings::KeyCombination> given;
    for (const Wanted& w : {Wanted{combinations.next, Command::Next}, Wanted{combinations.previous, Command::Previous},
                            Wanted{combinations.pause, Command::Pause}}) {
        const settings::KeyCombination& c = w.combination;
        if (c.key == 0) continue;
        bool twice = false;
        for (const settings::KeyCombination& earlier : given) twice = twice || earlier == c;
        if (twice) continue;
        given.push_back(c);
        if (!Add(ModifiersOf(c), c.key, w.command)) {
            taken_.push_back(CombinationName(c));
            continue;
        }
        // With Ctrl held, the keyboard sends the Pause key as Break (VK_CANCEL) on
        // most systems: both are the combination, and only Pause is ever named.
        if (c.key == VK_PAUSE && c.ctrl) Add(ModifiersOf(c), VK_CANCEL, w.command);
    }
}

bool Hotkeys::Add(UINT modifiers, UINT key, Command command) {
    const int id = static_cast<int>(held_.size()) + 1;
    if (!RegisterHotKey(Handle(), id, modifiers, key)) return false;
    held_.push_back({id, command});
    return true;
}

void Hotkeys::Unregister() {
    for (const Held& h : held_) UnregisterHotKey(Handle(), h.id);
    held_.clear();
    taken_.clear();
    registered_ = false;
}

LRESULT Hotkeys::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_HOTKEY) return Default(msg, wp, lp);
    // Found first: a command that opens a box runs a message loop, in which the
    // combinations may be registered anew.
    const ui::NotifyEvent* event = nullptr;
    for (const Held& h : held_)
        if (static_cast<WPARAM>(h.id) == wp)
            event = h.command == Command::Next ? &OnNext : h.command == Command::Previous ? &OnPrevious : &OnPause;
    if (event && *event) ui::Guarded([&] { (*event)(); });
    return 0;
}

}  // namespace app
