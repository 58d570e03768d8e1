// The settings window of the real program, opened from the tray menu and worked with
// the mouse as a user does: its boxes, "Применить", the close button, and the
// autostart entry the program writes for itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "running_program.h"
#include "support/registry.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing_support::RegistryValue;
using testing_support::TempDir;

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kEntryName = "orbelin";

// The autostart entry under the user's Run key: its type and bytes.
std::optional<RegistryValue> UserEntry() {
    return testing_support::ReadRegistryValue(HKEY_CURRENT_USER, kRunKey, kEntryName);
}

void DeleteEntries() {
    testing_support::DeleteRegistryValue(HKEY_CURRENT_USER, kRunKey, kEntryName);
    testing_support::DeleteRegistryValue(HKEY_LOCAL_MACHINE, kRunKey, kEntryName);
}

// A left click at a point of the screen, through the system's input queue. Every
// event carries the position, so no late cursor warp can move the click elsewhere.
void ClickScreenAt(POINT at) {
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    auto send = [&](DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dx = static_cast<LONG>((static_cast<long long>(at.x) * 65536 + width / 2) / width);
        in.mi.dy = static_cast<LONG>((static_cast<long long>(at.y) * 65536 + height / 2) / height);
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
        SendInput(1, &in, sizeof in);
        Sleep(40);
    };
    send(0);
    send(MOUSEEVENTF_LEFTDOWN);
    send(MOUSEEVENTF_LEFTUP);
}

// A click on a control of another process, a few pixels into its left part (where a
// check box has its box).
void ClickControl(HWND control) {
    RECT r = WindowRect(control);
    ClickScreenAt({r.left + 6, (r.top + r.bottom) / 2});
}

// The close button of a window's caption: the point its frame answers HTCLOSE for.
std::optional<POINT> CloseButtonOf(HWND window) {
    RECT r = WindowRect(window);
    for (int y = r.top + 2; y < r.top + 30; y += 2)
        for (int x = r.right - 2; x > r.right - 60; x -= 2) {
            DWORD_PTR hit = 0;
            SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, kWaitTimeoutMs, &hit);
            if (hit == HTCLOSE) return POINT{x, y};
        }
    return std::nullopt;
}

class SettingsWindowOfTheProgram : public ::testing::Test {
protected:
    void SetUp() override { DeleteEntries(); }
    void TearDown() override { DeleteEntries(); }

    // The stored options with an empty picture folder of the test's own.
    std::vector<IniValue> Settings(const std::string& autorun) const {
        std::vector<IniValue> values = FullSettings(pictures_ + "\\", 140, 110, 240, 180);
        values.push_back({"autorun", "on", autorun});
        return values;
    }

    // The settings window, visible, or null.
    static HWND SettingsWindow(const RunningProgram& program) {
        for (HWND w : program.Windows(L"ZorvaneForm", true))
            if (WindowText(w) == Wide("Настройки")) return w;
        return nullptr;
    }

    // "Настройки" from the tray menu: the right button released over the icon opens
    // the menu, End selects its last item ("Выход"), Up the one above it, Enter
    // chooses it.
    static HWND OpenFromTrayMenu(const RunningProgram& program) {
        std::vector<HWND> tray = program.TrayIconWindows();
        if (tray.size() != 1) return nullptr;
        PostMessageW(tray.front(), kTrayCallback, kTrayIconId, WM_RBUTTONUP);
        HWND menu = program.WaitForPopupMenu();
        if (!menu) return nullptr;
        PostMessageW(menu, WM_KEYDOWN, VK_END, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        HWND window = nullptr;
        program.WaitUntil([&] { return (window = SettingsWindow(program)) != nullptr; });
        return window;
    }

    TempDir dir_;
    std::string pictures_ = dir_.AddDir("Картинки");
};

TEST_F(SettingsWindowOfTheProgram, TrayMenuOpensItABoxAndApplyChangeTheFileTheCloseButtonHidesIt) {
    const std::string ini = dir_.Path() + "\\settings.ini";
    WriteSettingsFile(ini, Settings("0"));
    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(SettingsWindow(program), nullptr) << "shown before it was asked for";

    HWND settings = OpenFromTrayMenu(program);
    ASSERT_NE(settings, nullptr) << "the tray menu's first item did not open the settings window";
    EXPECT_TRUE(program.ErrorBoxes().empty());
    SIZE client = ClientSize(settings);
    EXPECT_EQ(client.cx, 252);
    EXPECT_EQ(client.cy, 251);
    // Over the middle of the main window.
    RECT m = WindowRect(main), s = WindowRect(settings);
    EXPECT_EQ(s.left, m.left + ((m.right - m.left) - (s.right - s.left)) / 2);
    EXPECT_EQ(s.top, m.top + ((m.bottom - m.top) - (s.bottom - s.top)) / 2);
    // The stored options are in the controls.
    HWND proportional = ChildWithText(settings, Wide("Сохранять пропорции"));
    HWND apply = ChildWithText(settings, Wide("Применить"));
    ASSERT_NE(proportional, nullptr);
    ASSERT_NE(apply, nullptr);
    EXPECT_NE(ChildWithText(settings, Wide("30")), nullptr) << "the stored interval";
    for (const char* text : {"Изображение", "По центру", "Загружать частями (больших  картинок)",
                             "Как обои рабочего стола", "Восстановить обои после закрытия", "Реальный размер",
                             "Интервал обновления (сек)", "Поверх окон", "Загружать с Windows"})
        EXPECT_NE(ChildWithText(settings, Wide(text)), nullptr) << text;
    EXPECT_FALSE(Checked(proportional));

    // A click on the box, then on "Применить".
    ClickControl(proportional);
    EXPECT_TRUE(program.WaitUntil([&] { return Checked(proportional); })) << "the click did not check the box";
    EXPECT_EQ(ReadProfileString(ini, "Image", "Proportional"), "0") << "stored before Apply";
    ClickControl(apply);
    EXPECT_TRUE(program.WaitUntil([&] { return ReadProfileString(ini, "Image", "Proportional") == "1"; }))
        << "Apply did not store the box";
    EXPECT_EQ(ReadProfileString(ini, "Image", "Interval"), "30");
    EXPECT_EQ(ReadProfileString(ini, "Image", "restore"), "0");
    EXPECT_TRUE(program.ErrorBoxes().empty());

    // The close button hides it; the program goes on.
    std::optional<POINT> close = CloseButtonOf(settings);
    ASSERT_TRUE(close) << "no close button on the caption";
    ClickScreenAt(*close);
    EXPECT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(settings); })) << "the close button left it open";
    EXPECT_TRUE(IsWindow(settings));
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_TRUE(program.ErrorBoxes().empty());

    // Opened again: the same window, with what was stored.
    ASSERT_EQ(OpenFromTrayMenu(program), settings);
    EXPECT_TRUE(Checked(proportional));
    CloseAndExpectCleanExit(program, main);
}

// "Поверх окон" makes the main window topmost at once; unticked, or undone by the
// close button, the window is an ordinary one again: the real extended style.
TEST_F(SettingsWindowOfTheProgram, StayOnTopBoxSetsAndClearsTheTopmostStyle) {
    const std::string ini = dir_.Path() + "\\settings.ini";
    WriteSettingsFile(ini, Settings("0"));
    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    auto topMost = [main] { return (GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    ASSERT_FALSE(topMost());
    HWND settings = OpenFromTrayMenu(program);
    ASSERT_NE(settings, nullptr);
    HWND onTop = ChildWithText(settings, Wide("Поверх окон"));
    ASSERT_NE(onTop, nullptr);

    ClickControl(onTop);
    EXPECT_TRUE(program.WaitUntil(topMost)) << "the tick did not make the window topmost";
    ClickControl(onTop);
    EXPECT_TRUE(program.WaitUntil([&] { return !Checked(onTop) && !topMost(); }))
        << "still topmost after the untick: extended style " << std::hex << GetWindowLongPtrW(main, GWL_EXSTYLE);

    ClickControl(onTop);
    ASSERT_TRUE(program.WaitUntil(topMost));
    std::optional<POINT> close = CloseButtonOf(settings);
    ASSERT_TRUE(close);
    ClickScreenAt(*close);
    EXPECT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(settings) && !topMost(); }))
        << "still topmost after the close: extended style " << std::hex << GetWindowLongPtrW(main, GWL_EXSTYLE);
    EXPECT_TRUE(program.ErrorBoxes().empty());
    CloseAndExpectCleanExit(program, main);
}

// The program in a folder with blanks and Cyrillic letters enters its own quoted
// path, byte for byte in Windows-1251; moved to another folder, the first show of the
// settings window points the entry at the new place.
TEST_F(SettingsWindowOfTheProgram, AutostartEntryIsTheQuotedPathOfTheRunningProgram) {
    const std::string first = dir_.AddDir("Мои программы\\Зорвейн 1");
    const std::string moved = dir_.AddDir("Ёлка и сосна");
    // The entry as an 8-bit reader gets it: the path in Windows-1251, "Зорвейн" and
    // "Ёлка и сосна" included.
    const std::string firstBytes = testing_support::Ansi(first), movedBytes = testing_support::Ansi(moved);
    ASSERT_EQ(firstBytes.substr(firstBytes.size() - 9), "\xC7\xEE\xF0\xE2\xE5\xE9\xED 1");
    ASSERT_EQ(movedBytes.substr(movedBytes.size() - 12), "\xA8\xEB\xEA\xE0 \xE8 \xF1\xEE\xF1\xED\xE0");
    auto expectedEntry = [](const std::string& folder) {
        return testing_support::TextValue("\"" + folder + "\\zorvane.exe\"");
    };

    WriteSettingsFile(first + "\\settings.ini", Settings("0"));
    {
        RunningProgram program(first);
        HWND main = program.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        HWND settings = OpenFromTrayMenu(program);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(UserEntry(), std::nullopt) << "stored 0: the show touches nothing";
        HWND autostart = ChildWithText(settings, Wide("Загружать с Windows"));
        ASSERT_NE(autostart, nullptr);

        ClickControl(autostart);
        EXPECT_TRUE(program.WaitUntil([&] { return UserEntry().has_value(); })) << "no entry after the click";
        EXPECT_EQ(UserEntry(), expectedEntry(first));
        // The file follows the registry at once, in a save of its own.
        EXPECT_TRUE(
            program.WaitUntil([&] { return ReadProfileString(first + "\\settings.ini", "autorun", "on") == "1"; }));

        ClickControl(autostart);
        EXPECT_TRUE(program.WaitUntil([&] { return !UserEntry().has_value(); })) << "the entry stayed";
        EXPECT_TRUE(
            program.WaitUntil([&] { return ReadProfileString(first + "\\settings.ini", "autorun", "on") == "0"; }));

        ClickControl(autostart);
        EXPECT_TRUE(program.WaitUntil([&] { return UserEntry().has_value(); }));
        EXPECT_TRUE(program.ErrorBoxes().empty());
        CloseAndExpectCleanExit(program, main);
    }

    // The program moved, with its settings file.
    std::vector<std::uint8_t> file = testing_support::ReadFileBytes(first + "\\settings.ini");
    testing_support::WriteFileBytes(moved + "\\settings.ini", file);
    ASSERT_EQ(ReadProfileString(moved + "\\settings.ini", "autorun", "on"), "1");
    RunningProgram program(moved);
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(UserEntry(), expectedEntry(first)) << "touched before the settings window was shown";
    ASSERT_NE(OpenFromTrayMenu(program), nullptr);
    EXPECT_TRUE(program.WaitUntil([&] { return UserEntry() == expectedEntry(moved); }))
        << "the first show did not point the entry at the moved program";
    EXPECT_TRUE(program.ErrorBoxes().empty());
    CloseAndExpectCleanExit(program, main);
}

}  // namespace
}  // namespace e2e
