#include "app/hotkeys.h"

#include "ui/application.h"

namespace app {
namespace {

enum class Command { Next, Previous, Pause };

struct Combination {
    int id;
    UINT key;
    Command command;
    const char* name;  // null: a twin of the combination before it, never reported
};

// With Ctrl held, the keyboard sends the Pause key as Break (VK_CANCEL) on most
// systems: both are the pause combination. Its name is reported only for Pause itself.
// The arrows are named in words: the forms' fonts have no arrow glyphs.
constexpr Combination kCombinations[] = {
    {1, VK_RIGHT, Command::Next, "Ctrl+Alt+Вправо"},
    {2, VK_LEFT, Command::Previous, "Ctrl+Alt+Влево"},
    {3, VK_PAUSE, Command::Pause, "Ctrl+Alt+Pause"},
    {4, VK_CANCEL, Command::Pause, nullptr},
};

// A key held down does not repeat the command.
constexpr UINT kModifiers = MOD_CONTROL | MOD_ALT | MOD_NOREPEAT;

}  // namespace

Hotkeys::~Hotkeys() { Unregister(); }

void Hotkeys::Register() {
    Unregister();
    registered_ = true;
    for (const Combination& c : kCombinations) {
        if (RegisterHotKey(Handle(), c.id, kModifiers, c.key))
            ids_.push_back(c.id);
        else if (c.name)
            taken_.push_back(c.name);
    }
}

void Hotkeys::Unregister() {
    for (int id : ids_) UnregisterHotKey(Handle(), id);
    ids_.clear();
    taken_.clear();
    registered_ = false;
}

LRESULT Hotkeys::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_HOTKEY) return Default(msg, wp, lp);
    for (const Combination& c : kCombinations) {
        if (static_cast<WPARAM>(c.id) != wp) continue;
        const ui::NotifyEvent& event = c.command == Command::Next       ? OnNext
                                       : c.command == Command::Previous ? OnPrevious
                                                                        : OnPause;
        if (event) ui::Guarded([&] { event(); });
    }
    return 0;
}

}  // namespace app
