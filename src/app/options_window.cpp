#include "app/options_window.h"

#include <string>

#include "app/main_window.h"
#include "app/settings_window.h"
#include "settings/ini_file.h"
#include "settings/settings_update.h"
#include "ui/window.h"

namespace app {

OptionsWindow::OptionsWindow(MainWindow& mainWindow)
    : ui::Form("Дополнительно", 252, 97),
      group_(*this, {1, 1, 249, 94}, ""),
      noRepeatsBox_(group_, {8, 16, 233, 17}, "Без повторов"),
      excludedText_(group_, 8, 45, ""),
      returnAllButton_(group_, {160, 41, 75, 21}, "Вернуть все"),
      applyButton_(group_, {160, 70, 75, 17}, "Применить"),
      main_(mainWindow) {
    SetColor(GetSysColor(COLOR_BTNFACE));
    applyButton_.OnClick = [this] { Apply(); };
    returnAllButton_.OnClick = [this] { ReturnAll(); };
    // A stay-on-top main window would cover the window; it keeps the same band.
    OnShow = [this] {
        CentreOver(*this, main_);
        ui::SetTopMost(Handle(), main_.GetFormStyle() == ui::FormStyle::StayOnTop);
        LoadStoredOptions();
    };
}

void OptionsWindow::LoadStoredOptions() {
    settings::IniFile ini = settings::SettingsFile();
    settings::ExtraOptions stored = settings::ReadExtraOptions(ini);
    noRepeatsBox_.SetChecked(stored.noRepeats);
    ShowExcludedCount();
}

void OptionsWindow::ShowExcludedCount() {
    int count = main_.ExcludedCount();
    excludedText_.SetCaption("Исключено картинок: " + std::to_string(count));
    returnAllButton_.SetEnabled(count > 0);
}

void OptionsWindow::ReturnAll() {
    main_.ReturnExcluded();
    ShowExcludedCount();
}

settings::ExtraOptions OptionsWindow::CurrentOptions() const {
    settings::ExtraOptions options;
    options.noRepeats = noRepeatsBox_.Checked();
    return options;
}

void OptionsWindow::Apply() {
    const settings::ExtraOptions options = CurrentOptions();
    settings::SettingsUpdate update(settings::SettingsFilePath());
    settings::WriteExtraOptions(update, options);
    update.Commit();
    main_.SetExtraOptions(options);
}

}  // namespace app
