// The slideshow's keys anywhere in the system: Ctrl+Alt+Right for the next picture,
// Ctrl+Alt+Left for the previous one, Ctrl+Alt+Pause to pause and resume, registered
// with the system for a window of the program's own.
#pragma once

#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/window.h"

namespace app {

class Hotkeys : public ui::UtilityWindow {
public:
    Hotkeys() = default;
    // Unregisters every combination.
    ~Hotkeys() override;

    // Registers every combination; one that another program holds is left out and
    // the others still work. Registering again first unregisters.
    void Register();
    void Unregister();
    bool Registered() const { return registered_; }
    // The names of the combinations another program holds, as the user reads them
    // ("Ctrl+Alt+Вправо"); empty when every one is the program's or none is registered.
    const std::vector<std::string>& Taken() const { return taken_; }

    ui::NotifyEvent OnNext;
    ui::NotifyEvent OnPrevious;
    ui::NotifyEvent OnPause;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    bool registered_ = false;
    std::vector<int> ids_;  // the identifiers the system holds for this window
    std::vector<std::string> taken_;
};

}  // namespace app
