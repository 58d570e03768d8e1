// Builds the real main window in-process with a settings.ini of the test's choice
// next to the test executable, and a temporary picture folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/options_window.h"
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
    POINT SpotOn(const ui::Control& control) const;
    // What the shell sends the tray icon's window for a mouse action.
    void TrayAction(UINT mouseMessage);

    // The main window's state as the user sees it, and its options window.
    int ListedCount() const;
    std::string CaptionText() const;
    std::string ShownPicture() const;
    int Countdown() const;
    void SetCountdown(int ticks);
    // One tick of the slide timer.
    void Tick();
    bool TimerRunning() const;
    app::OptionsWindow& Options() const;
    // Whether the main window watches its folder, with a worker running.
    bool WatchingFolder() const;

    // A change in desktop mode and the restore at exit reach the real desktop
    // settings: they are put back when the test ends, after the window has gone.
    DesktopGuard desktop_;
    TempDir pictureDir_;  // the picture folder the settings name
    std::unique_ptr<MainWindow> form_;
    std::vector<std::string> createBoxes_;
};

}  // namespace testing_support
