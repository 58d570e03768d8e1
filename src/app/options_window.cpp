/*
 * Shows the extra options window. Its four check boxes are read from the settings file each time
 * the window is shown. It also shows how many pictures are excluded, with a button that returns
 * them, and which hotkeys another program holds. Apply writes the boxes to the settings file in
 * one committed update, then hands them to the main window, which is where the count and the
 * hotkey names come from.
 */
#include "app/options_window.h"

#include <string>

#include "app/main_window.h"
#include "app/settings_window.h"
#include "settings/ini_file.h"
#include "settings/settings_update.h"
#include "ui/window.h"

namespace app {

OptionsWindow::OptionsWindow(MainWindow& mainWindow)
    : ui::Form("Дополнительно", 252, 187),
      group_(*this, {1, 1, 249, 184}, ""),
      noRepeatsBox_(group_, {8, 16, 233, 17}, "Без повторов"),
      hotkeysBox_(group_, {8, 36, 233, 17}, "Горячие клавиши"),
      hotkeysTakenText_(group_, 24, 54, ""),
      hotkeysTakenNames_(group_, 24, 68, ""),
      watchFolderBox_(group_, {8, 86, 233, 17}, "Следить за папкой"),
      stayOutOfTheWayBox_(group_, {8, 106, 233, 17}, "Не мешать полноэкранным программам"),
      excludedText_(group_, 8, 135, ""),
      returnAllButton_(group_, {160, 131, 75, 21}, "Вернуть все"),
      applyButton_(group_, {160, 160, 75, 17}, "Применить"),
      main_(mainWindow) {
    SetColor(GetSysColor(COLOR_BTNFACE));
    applyButton_.OnClick = [this] { Apply(); };
    returnAllButton_.OnClick = [this] { ReturnAll(); };
    // A stay-on-top main window would cover the window; it keeps the same band.
    OnShow = [this] {
        // On each show the window is centred over the main window and joins its band. The boxes
        // are then reloaded from the file, so boxes ticked without Apply on an earlier showing are
        // dropped.
        CentreOver(*this, main_);
        ui::SetTopMost(Handle(), main_.GetFormStyle() == ui::FormStyle::StayOnTop);
        LoadStoredOptions();
    };
}

void OptionsWindow::LoadStoredOptions() {
    settings::IniFile ini = settings::SettingsFile();
    settings::ExtraOptions stored = settings::ReadExtraOptions(ini);
    noRepeatsBox_.SetChecked(stored.noRepeats);
    hotkeysBox_.SetChecked(stored.hotkeys);
    watchFolderBox_.SetChecked(stored.watchFolder);
    stayOutOfTheWayBox_.SetChecked(stored.stayOutOfTheWay);
    ShowExcludedCount();
    ShowTakenHotkeys();
}

void OptionsWindow::ShowTakenHotkeys() {
    std::string names;
    // Joins the names with commas: two taken keys A and B give "A, B". With none, both captions
    // are cleared, so the heading never stands alone.
    for (const std::string& name : main_.TakenHotkeys()) names += (names.empty() ? "" : ", ") + name;
    hotkeysTakenText_.SetCaption(names.empty() ? "" : "Занято другой программой:");
    hotkeysTakenNames_.SetCaption(names);
}

void OptionsWindow::ShowExcludedCount() {
    int count = main_.ExcludedCount();
    excludedText_.SetCaption("Исключено картинок: " + std::to_string(count));
    // A count of 0 greys out the button, since there is nothing to return.
    returnAllButton_.SetEnabled(count > 0);
}

void OptionsWindow::ReturnAll() {
    // If ReturnExcluded throws, the refresh is skipped and the old count stays on screen.
    main_.ReturnExcluded();
    ShowExcludedCount();
}

settings::ExtraOptions OptionsWindow::CurrentOptions() const {
    settings::ExtraOptions options;
    options.noRepeats = noRepeatsBox_.Checked();
    options.hotkeys = hotkeysBox_.Checked();
    options.watchFolder = watchFolderBox_.Checked();
    options.stayOutOfTheWay = stayOutOfTheWayBox_.Checked();
    return options;
}

void OptionsWindow::Apply() {
    const settings::ExtraOptions options = CurrentOptions();
    settings::SettingsUpdate update(settings::SettingsFilePath());
    settings::WriteExtraOptions(update, options);
    // The file is committed before the main window takes the options.
    update.Commit();
    main_.SetExtraOptions(options);
    // The taken names are read again because applying registers the hotkeys anew.
    ShowTakenHotkeys();
}

}  // namespace app
