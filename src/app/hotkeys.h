// The slideshow's keys anywhere in the system: one combination for the next picture,
// one for the previous one and one to pause and resume (Ctrl+Alt+Right, Ctrl+Alt+Left
// and Ctrl+Alt+Pause unless the user chose others), registered with the system for a
// window of the program's own.
#pragma once

#include <string>
#include <vector>

#include "settings/behaviour_options.h"
#include "ui/events.h"
#include "ui/window.h"

namespace app {

// The combination as the user reads it: "Ctrl+Alt+Вправо", "Ctrl+Shift+F9". The
// arrows are named in words (the forms' fonts have no arrow glyphs), letters and
// digits as themselves, other keys by the names the keyboard layout gives them. Empty
// for no combination.
std::string CombinationName(const settings::KeyCombination& combination);

class Hotkeys : public ui::UtilityWindow {
public:
    Hotkeys() = default;
    // Unregisters every combination.
    ~Hotkeys() override;

    // Registers each command's combination; one that another program holds is left
    // out and the others still work. A command without a combination gets none, and
    // a combination given to two commands belongs to the first of them (next,
    // previous, pause). Registering again first unregisters.
    void Register(const settings::HotkeyCombinations& combinations);
    void Unregister();
    bool Registered() const { return registered_; }
    // The names of the combinations another program holds, as the user reads them
    // (CombinationName); empty when every one is the program's or none is registered.
    const std::vector<std::string>& Taken() const { return taken_; }

    ui::NotifyEvent OnNext;
    ui::NotifyEvent OnPrevious;
    ui::NotifyEvent OnPause;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    enum class Command { Next, Previous, Pause };
    struct Held {
        int id;  // the identifier the system holds for this window
        Command command;
    };
    // Registers one combination for the command under a new identifier; false when
    // the system refuses it.
    bool Add(UINT modifiers, UINT key, Command command);

    bool registered_ = false;
    std::vector<Held> held_;
    std::vector<std::string> taken_;
};

}  // namespace app
