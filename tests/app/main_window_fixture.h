// Builds the real main window in-process with a settings.ini of the test's choice
// next to the test executable, and a temporary picture folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "desktop_values.h"
#include "settings/ini_file.h"
#include "test_support.h"
#include "ui/application.h"

namespace testing_support {

using app::MainWindow;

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
    // Builds the main window (runs OnCreated); the error boxes it raised are kept.
    MainWindow& Build();
    // Destroys it (runs OnDestroying).
    void Destroy();
    // A new run as the start-up makes it: the main window built and shown, then its
    // settings and options windows. The timer is stopped, so that no change falls due
    // while a test runs.
    MainWindow& Restart();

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

    // A change in desktop mode and the restore at exit reach the real desktop
    // settings: they are put back when the test ends, after the window has gone.
    DesktopGuard desktop_;
    TempDir pictureDir_;  // the picture folder the settings name
    std::unique_ptr<MainWindow> form_;
    std::vector<std::string> createBoxes_;
};

}  // namespace testing_support
