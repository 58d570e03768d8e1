#include "app/options_window.h"

#include "app/main_window.h"
#include "app/settings_window.h"
#include "settings/ini_file.h"
#include "settings/settings_update.h"

namespace app {

OptionsWindow::OptionsWindow(MainWindow& mainWindow)
    : ui::Form("Дополнительно", 252, 69),
      group_(*this, {1, 1, 249, 66}, ""),
      noRepeatsBox_(group_, {8, 16, 233, 17}, "Без повторов"),
      applyButton_(group_, {160, 42, 75, 17}, "Применить"),
      main_(mainWindow) {
    SetColor(GetSysColor(COLOR_BTNFACE));
    applyButton_.OnClick = [this] { Apply(); };
    OnShow = [this] {
        CentreOver(*this, main_);
        LoadStoredOptions();
    };
}

void OptionsWindow::LoadStoredOptions() {
    settings::IniFile ini(settings::SettingsFilePath());
    settings::ExtraOptions stored = settings::ReadExtraOptions(ini);
    noRepeatsBox_.SetChecked(stored.noRepeats);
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
