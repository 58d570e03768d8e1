// The behaviour window "Дополнительно": the options beyond the settings window's, with
// an Apply of its own. Nothing previews: closing it undoes nothing, and what was
// applied stays in force.
#pragma once

#include "settings/behaviour_options.h"
#include "ui/child_controls.h"
#include "ui/form.h"

namespace testing_support {
class MainWindowTest;
}

namespace app {

class MainWindow;

class BehaviourWindow : public ui::Form {
public:
    // Builds the window hidden.
    explicit BehaviourWindow(MainWindow& mainWindow);

    // The count of excluded pictures shown anew.
    void ShowExcludedCount();

private:
    friend class testing_support::MainWindowTest;

    ui::GroupBox group_;
    ui::CheckBox noRepeatsBox_;
    ui::CheckBox hotkeysBox_;
    // Each command's combination, the system's hot-key control beside the command's
    // name; enabled while the hotkeys' box is checked.
    ui::StaticText nextKeyLabel_;
    ui::HotkeyEdit nextKeyEdit_;
    ui::StaticText previousKeyLabel_;
    ui::HotkeyEdit previousKeyEdit_;
    ui::StaticText pauseKeyLabel_;
    ui::HotkeyEdit pauseKeyEdit_;
    // The combinations another program holds, by name, on a line below
    // "Занято другой программой:"; both empty while there is none.
    ui::StaticText hotkeysTakenText_;
    ui::StaticText hotkeysTakenNames_;
    ui::CheckBox watchFolderBox_;
    ui::CheckBox stayOutOfTheWayBox_;
    // Every picture format the system decodes; smooth scaling in the window.
    ui::CheckBox allFormatsBox_;
    ui::CheckBox smoothingBox_;
    // "Обои:": how a wallpaper fills its monitor, in the order of settings::WallpaperFit;
    // and a picture of its own on each monitor.
    ui::StaticText wallpaperFitLabel_;
    ui::RadioButtons wallpaperFitButtons_;
    ui::CheckBox picturePerMonitorBox_;
    // How many pictures are excluded, and the button that returns them all.
    ui::StaticText excludedText_;
    ui::PushButton returnAllButton_;
    ui::PushButton applyButton_;

    // The exclusion list emptied, and the count shown anew; a file that cannot be
    // deleted leaves the count as it was, with the box of the failed write.
    void ReturnAll();
    // "Занято другой программой: …" with the combinations the registration found taken.
    void ShowTakenHotkeys();
    // The combinations' controls follow the hotkeys' box.
    void EnableHotkeyEdits();
    // Show event: over the main window, then the stored options into the boxes.
    void LoadStoredOptions();
    // Stores every option in one save, then puts them into force. A save that fails
    // changes nothing.
    void Apply();
    settings::BehaviourOptions CurrentOptions() const;
    MainWindow& main_;
};

}  // namespace app
