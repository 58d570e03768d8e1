/*
 * Loads the stored behaviour options into the window's controls on every show, turns the controls
 * back into options, and on Apply saves them in one settings update before handing them to the
 * main window. A hot-key control holds a WORD with the virtual key in its low byte and HOTKEYF
 * flags in its high byte; ControlValue and CombinationOf convert between that and
 * settings::KeyCombination. The main window supplies the excluded count and the names of taken
 * combinations, which are shown again after each load, and the taken names after each apply.
 */
#include "app/behaviour_window.h"

#include <commctrl.h>

#include <initializer_list>
#include <string>

#include "app/main_window.h"
#include "app/settings_window.h"
#include "settings/ini_file.h"
#include "settings/settings_update.h"
#include "ui/window.h"

namespace app {

namespace {

// The keys the system's hot-key control marks as extended (HOTKEYF_EXT), so that it
// names the grey block's arrows and Home/End/Insert/Delete/PgUp/PgDn, not the keypad's.
bool ExtendedKey(unsigned key) {
    return (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE || key == VK_DIVIDE ||
           key == VK_NUMLOCK || key == VK_LWIN || key == VK_RWIN || key == VK_APPS;
}

WORD ControlValue(const settings::KeyCombination& c) {
    // A combination without a key shows as an empty control, whatever modifiers it carries.
    if (c.key == 0) return 0;
    const unsigned flags = (c.ctrl ? HOTKEYF_CONTROL : 0u) | (c.alt ? HOTKEYF_ALT : 0u) |
                           (c.shift ? HOTKEYF_SHIFT : 0u) | (ExtendedKey(c.key) ? HOTKEYF_EXT : 0u);
    // E.g. Ctrl+Alt+Right gives VK_RIGHT in the low byte and
    // HOTKEYF_CONTROL|HOTKEYF_ALT|HOTKEYF_EXT in the high byte.
    return MAKEWORD(c.key, flags);
}

// The inverse of ControlValue. HOTKEYF_EXT is not read back, because ControlValue derives it from
// the key again.
settings::KeyCombination CombinationOf(WORD value) {
    const unsigned flags = HIBYTE(value);
    settings::KeyCombination c;
    c.key = LOBYTE(value);
    // An emptied control gives the default combination, and its modifier bits are ignored.
    if (c.key == 0) return c;
    c.ctrl = (flags & HOTKEYF_CONTROL) != 0;
    c.alt = (flags & HOTKEYF_ALT) != 0;
    c.shift = (flags & HOTKEYF_SHIFT) != 0;
    // A key the settings file cannot hold (a modifier key alone, a code past 254) is
    // no combination here either: what is in force is what the next run reads back.
    return settings::ParseCombination(settings::CombinationText(c)).value_or(settings::KeyCombination{});
}

}  // namespace

BehaviourWindow::BehaviourWindow(MainWindow& mainWindow)
    : ui::Form("Дополнительно", 252, 361),
      group_(*this, {1, 1, 249, 358}, ""),
      noRepeatsBox_(group_, {8, 16, 233, 17}, "Без повторов"),
      hotkeysBox_(group_, {8, 36, 233, 17}, "Горячие клавиши"),
      nextKeyLabel_(group_, 24, 59, "Следующая"),
      nextKeyEdit_(group_, {100, 56, 141, 21}),
      previousKeyLabel_(group_, 24, 83, "Предыдущая"),
      previousKeyEdit_(group_, {100, 80, 141, 21}),
      pauseKeyLabel_(group_, 24, 107, "Пауза"),
      pauseKeyEdit_(group_, {100, 104, 141, 21}),
      hotkeysTakenText_(group_, 8, 128, ""),
      hotkeysTakenNames_(group_, 8, 142, ""),
      watchFolderBox_(group_, {8, 160, 233, 17}, "Следить за папкой"),
      stayOutOfTheWayBox_(group_, {8, 180, 233, 17}, "Не мешать полноэкранным программам"),
      allFormatsBox_(group_, {8, 200, 233, 17}, "Все форматы изображений"),
      smoothingBox_(group_, {8, 220, 233, 17}, "Сглаживание"),
      wallpaperFitLabel_(group_, 8, 244, "Обои:"),
      wallpaperFitButtons_(
          group_, {{{8, 260, 76, 17}, "Растянуть"}, {{86, 260, 80, 17}, "Заполнить"}, {{168, 260, 73, 17}, "Вписать"}}),
      picturePerMonitorBox_(group_, {8, 280, 233, 17}, "Своя картинка на каждом мониторе"),
      excludedText_(group_, 8, 309, ""),
      returnAllButton_(group_, {160, 305, 75, 21}, "Вернуть все"),
      applyButton_(group_, {160, 334, 75, 17}, "Применить"),
      main_(mainWindow) {
    SetColor(GetSysColor(COLOR_BTNFACE));
    // The designed combinations fill the controls before the first show replaces them with the
    // stored ones.
    const settings::HotkeyCombinations defaults;
    nextKeyEdit_.SetValue(ControlValue(defaults.next));
    previousKeyEdit_.SetValue(ControlValue(defaults.previous));
    pauseKeyEdit_.SetValue(ControlValue(defaults.pause));
    // Brings the edits in line with the box's state at construction.
    EnableHotkeyEdits();
    hotkeysBox_.OnClick = [this] { EnableHotkeyEdits(); };
    applyButton_.OnClick = [this] { Apply(); };
    returnAllButton_.OnClick = [this] { ReturnAll(); };
    // A stay-on-top main window would cover the window; it keeps the same band.
    OnShow = [this] {
        CentreOver(*this, main_);
        // This is worked out on each show, since the main window's style can change between shows.
        ui::SetTopMost(Handle(), main_.GetFormStyle() == ui::FormStyle::StayOnTop);
        // Reloaded on every show, so edits left unapplied from an earlier opening are discarded.
        LoadStoredOptions();
    };
}

void BehaviourWindow::LoadStoredOptions() {
    settings::IniFile ini = settings::SettingsFile();
    settings::BehaviourOptions stored = settings::ReadBehaviourOptions(ini);
    noRepeatsBox_.SetChecked(stored.noRepeats);
    hotkeysBox_.SetChecked(stored.hotkeys);
    nextKeyEdit_.SetValue(ControlValue(stored.hotkeyCombinations.next));
    previousKeyEdit_.SetValue(ControlValue(stored.hotkeyCombinations.previous));
    pauseKeyEdit_.SetValue(ControlValue(stored.hotkeyCombinations.pause));
    watchFolderBox_.SetChecked(stored.watchFolder);
    stayOutOfTheWayBox_.SetChecked(stored.stayOutOfTheWay);
    allFormatsBox_.SetChecked(stored.allFormats);
    smoothingBox_.SetChecked(stored.smoothing);
    wallpaperFitButtons_.Select(static_cast<int>(stored.wallpaperFit));
    picturePerMonitorBox_.SetChecked(stored.picturePerMonitor);
    ShowExcludedCount();
    ShowTakenHotkeys();
}

void BehaviourWindow::ShowTakenHotkeys() {
    std::string names;
    // Joined with ", ": taken {"Ctrl+Alt+Вправо", "F9"} gives "Ctrl+Alt+Вправо, F9". With none
    // taken, both lines stay blank.
    for (const std::string& name : main_.TakenHotkeys()) names += (names.empty() ? "" : ", ") + name;
    hotkeysTakenText_.SetCaption(names.empty() ? "" : "Занято другой программой:");
    hotkeysTakenNames_.SetCaption(names);
}

void BehaviourWindow::EnableHotkeyEdits() {
    for (ui::ChildControl* control : std::initializer_list<ui::ChildControl*>{
             &nextKeyLabel_, &nextKeyEdit_, &previousKeyLabel_, &previousKeyEdit_, &pauseKeyLabel_, &pauseKeyEdit_})
        control->SetEnabled(hotkeysBox_.Checked());
}

void BehaviourWindow::ShowExcludedCount() {
    int count = main_.ExcludedCount();
    excludedText_.SetCaption("Исключено картинок: " + std::to_string(count));
    // With a count of zero there is nothing to return, so the button is disabled.
    returnAllButton_.SetEnabled(count > 0);
}

void BehaviourWindow::ReturnAll() {
    main_.ReturnExcluded();
    // The count is read again from the main window rather than assumed to be zero, so a failed
    // return still shows the old count.
    ShowExcludedCount();
}

settings::BehaviourOptions BehaviourWindow::CurrentOptions() const {
    settings::BehaviourOptions options;
    options.noRepeats = noRepeatsBox_.Checked();
    options.hotkeys = hotkeysBox_.Checked();
    // Each combination passes through CombinationOf, so what is saved and put into force is what
    // the settings file can hold.
    options.hotkeyCombinations.next = CombinationOf(nextKeyEdit_.Value());
    options.hotkeyCombinations.previous = CombinationOf(previousKeyEdit_.Value());
    options.hotkeyCombinations.pause = CombinationOf(pauseKeyEdit_.Value());
    options.watchFolder = watchFolderBox_.Checked();
    options.stayOutOfTheWay = stayOutOfTheWayBox_.Checked();
    options.allFormats = allFormatsBox_.Checked();
    options.smoothing = smoothingBox_.Checked();
    // The radio index is cast straight to the enum, so the buttons' order must match
    // settings::WallpaperFit.
    options.wallpaperFit = static_cast<settings::WallpaperFit>(wallpaperFitButtons_.Selected());
    options.picturePerMonitor = picturePerMonitorBox_.Checked();
    return options;
}

void BehaviourWindow::Apply() {
    const settings::BehaviourOptions options = CurrentOptions();
    // The options are committed to the file before SetBehaviour, so the main window only takes
    // options that were saved.
    settings::SettingsUpdate update(settings::SettingsFilePath());
    settings::WriteBehaviourOptions(update, options);
    update.Commit();
    main_.SetBehaviour(options);
    // The new registration in SetBehaviour can find different combinations taken, so the names are
    // refreshed afterwards.
    ShowTakenHotkeys();
}

}  // namespace app
