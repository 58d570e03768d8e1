// Builds the real main window in-process with a settings.ini of the test's choice
// next to the test executable, and a temporary picture folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/behaviour_window.h"
#include "app/settings_window.h"
#include "desktop_values.h"
#include "settings/ini_file.h"
#include "test_support.h"
#include "ui/application.h"

namespace testing_support {

using app::MainWindow;
using app::SettingsWindow;

// The windows' private parts as the tests reach them: references under the members'
// own names, handed out by the fixture, which both windows let in.
struct MainWindowParts {
    slideshow::PictureView& pictureView_;
    ui::Timer& slideTimer_;
    ui::SpeedButton& folderButton_;
    ui::SpeedButton& settingsButton_;
    ui::SpeedButton& pauseButton_;
    ui::Label& pauseLabel_;
    ui::ImageList& trayImages_;
    ui::PopupMenu& trayMenu_;
    ui::MenuItem& nextItem_;
    ui::MenuItem& previousItem_;
    ui::MenuItem& pauseItem_;
    ui::MenuItem& openFolderItem_;
    ui::MenuItem& excludeItem_;
    ui::MenuItem& settingsItem_;
    ui::MenuItem& exitItem_;
    ui::TrayIcon& trayIcon_;
    slideshow::Slideshow& slideshow_;
    wallpaper::UserWallpaper& userWallpaper_;
    app::WindowGeometry& windowedGeometry_;
    std::unique_ptr<SettingsWindow>& settingsWindow_;
    std::unique_ptr<app::BehaviourWindow>& behaviourWindow_;
    settings::BehaviourOptions& behaviour_;
    std::vector<wallpaper::MonitorArea>& monitors_;
    slideshow::ReadAhead& readAhead_;
    wallpaper::WallpaperAhead& wallpaperAhead_;
};

struct SettingsWindowParts {
    ui::GroupBox& imageGroup_;
    ui::CheckBox& proportionalBox_;
    ui::CheckBox& centerBox_;
    ui::CheckBox& incrementalBox_;
    ui::BevelLine& pictureBevel_;
    ui::CheckBox& desktopBox_;
    ui::CheckBox& restoreBox_;
    ui::CheckBox& realSizeBox_;
    ui::BevelLine& wallpaperBevel_;
    ui::LabeledEdit& intervalEdit_;
    ui::LinkEdit& homeLink_;
    ui::LinkEdit& blogLink_;
    ui::CheckBox& stayOnTopBox_;
    ui::CheckBox& autostartBox_;
    ui::PushButton& applyButton_;
    ui::PushButton& moreButton_;
};

struct BehaviourWindowParts {
    ui::GroupBox& group_;
    ui::CheckBox& noRepeatsBox_;
    ui::CheckBox& hotkeysBox_;
    ui::StaticText& nextKeyLabel_;
    ui::HotkeyEdit& nextKeyEdit_;
    ui::StaticText& previousKeyLabel_;
    ui::HotkeyEdit& previousKeyEdit_;
    ui::StaticText& pauseKeyLabel_;
    ui::HotkeyEdit& pauseKeyEdit_;
    ui::StaticText& hotkeysTakenText_;
    ui::StaticText& hotkeysTakenNames_;
    ui::CheckBox& watchFolderBox_;
    ui::CheckBox& stayOutOfTheWayBox_;
    ui::CheckBox& allFormatsBox_;
    ui::CheckBox& smoothingBox_;
    ui::StaticText& wallpaperFitLabel_;
    ui::RadioButtons& wallpaperFitButtons_;
    ui::CheckBox& picturePerMonitorBox_;
    ui::StaticText& excludedText_;
    ui::PushButton& returnAllButton_;
    ui::PushButton& applyButton_;
};

// One "key=value" line of the settings file with its section.
struct SettingLine {
    std::string section, key, value;
};

// Every key the start-up load reads, in its order, with these values.
std::vector<SettingLine> FullSettings(const std::string& folder);

class MainWindowTest : public testing::Test {
protected:
    MainWindowTest();
    ~MainWindowTest() override;

    // Writes settings.ini next to the test exe from the lines, in their order.
    void WriteSettings(const std::vector<SettingLine>& lines);
    void RemoveSettings();
    // Builds the main window (runs StartSlideshow); the error boxes it raised are kept.
    MainWindow& Build();
    // Destroys it (runs FinishExit).
    void Destroy();
    // A new run as the start-up makes it: the main window built and shown, then its
    // settings and behaviour windows. The timer is stopped, so that no change falls due
    // while a test runs.
    MainWindow& Restart();

    static MainWindowParts Parts(MainWindow& window);
    static SettingsWindowParts Parts(SettingsWindow& window);
    static BehaviourWindowParts Parts(app::BehaviourWindow& window);
    // The built main window's parts, its settings window's and its behaviour window's.
    MainWindowParts Main() { return Parts(*form_); }
    SettingsWindowParts Settings() { return Parts(*Main().settingsWindow_); }
    BehaviourWindowParts Behaviour() { return Parts(*Main().behaviourWindow_); }

    // Mouse input as the system delivers it, at client coordinates of the window.
    void SendMouse(UINT message, int x, int y, WPARAM keys = 0);
    void RightClick(int x, int y);
    void DoubleClick(int x, int y);
    // A point of the control, in client coordinates, that no control above it covers,
    // nearest its centre; {-1, -1} when every point of it is covered.
    POINT SpotOn(const ui::PaintedControl& control) const;
    // What the shell sends the tray icon's window for a mouse action.
    void TrayAction(UINT mouseMessage);
    // Runs the action, which opens a popup menu and returns when it closes (a menu runs
    // its own loop). Inside that loop the open menu, the one window of the system's
    // menu class (#32768) on this thread, is handed to look and then closed. Returns
    // whether a menu was open.
    static bool WhileMenuOpen(const std::function<void()>& action, const std::function<void(HMENU)>& look);

    // Whether the main window watches its folder, with a worker running.
    bool WatchingFolder() const;
    // The slideshow lists this folder alone (the folder as chosen, walked anew).
    static void ListFolder(MainWindow& window, const std::string& folder);
    // The slideshow's list holds these paths, and nothing else, as they stand: a
    // picture gone or held, which no walk would give.
    static void ListOnly(MainWindow& window, const std::vector<std::string>& paths);
    // The picture the slideshow takes for the one shown (a spelling of the test's).
    static void TakeAsShown(MainWindow& window, const std::string& path);

    // A change in desktop mode and the restore at exit reach the real desktop
    // settings: they are put back when the test ends, after the window has gone.
    DesktopGuard desktop_;
    TempDir pictureDir_;  // the picture folder the settings name
    std::unique_ptr<MainWindow> form_;
    std::vector<std::string> createBoxes_;
};

}  // namespace testing_support
