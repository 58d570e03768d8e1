// Builds the real main window in-process with a settings.ini of the test's choice
// next to the test executable, and a temporary picture folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/unit1.h"
#include "settings/ini_file.h"
#include "test_support.h"
#include "ui/application.h"

namespace testing_support {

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
    // Builds the main window (runs FormCreate); the error boxes it raised are kept.
    TForm1& Build();
    // Destroys it (runs FormDestroy).
    void Destroy();

    // Mouse input as the system delivers it, at client coordinates of the window.
    void SendMouse(UINT message, int x, int y, WPARAM keys = 0);
    void RightClick(int x, int y);
    void DoubleClick(int x, int y);
    // What the shell sends the tray icon's window for a mouse action.
    void TrayAction(UINT mouseMessage);

    TempDir pictures_;
    std::unique_ptr<TForm1> form_;
    std::vector<std::string> createBoxes_;
};

}  // namespace testing_support
