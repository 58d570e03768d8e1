// The tray menu's items on the real program: the menu opened as the shell opens it,
// each item chosen with the keyboard, its effect seen from outside.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "fixture_files.h"
#include "running_program.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing_support::TempDir;

// The items from the top; a separator stands between the fifth and "Настройки".
using Item = TrayMenuItem;

class TrayMenu : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.Path() + "\\Фото\\";
        for (const char* name : {"первая.bmp", "вторая.bmp", "третья.bmp"})
            dir_.AddFile(std::string("Фото\\") + name, SolidBmp(16, 12, RGB(30, 60, 200)));
        // No change falls due while a test runs; no repeats, so that two changes in one
        // second show two pictures.
        std::vector<IniValue> file = With(FullSettings(folder_, 140, 110, 240, 180), "Interval", "1000");
        file.push_back({"Extras", "NoRepeats", "1"});
        WriteSettingsFile(SettingsPath(), file);
    }
    std::string SettingsPath() const { return dir_.Path() + "\\settings.ini"; }
    std::string ExclusionPath() const { return dir_.Path() + "\\excluded.txt"; }

    static void Choose(const RunningProgram& program, Item item) { ChooseFromTrayMenu(program, item); }
    // Whether the orange pause label shows at the window's top left.
    static bool PauseLabelShown(HWND main) {
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 40; ++x) {
                POINT p{x, y};
                ClientToScreen(main, &p);
                if (NearColour(ScreenPixel(p), RGB(255, 128, 0))) return true;
            }
        return false;
    }
    std::wstring WaitForNewCaption(const RunningProgram& program, HWND main, const std::wstring& old) {
        program.WaitUntil([&] { return WindowText(main) != old; });
        return WindowText(main);
    }

    TempDir dir_;
    std::string folder_;
};

TEST_F(TrayMenu, NextPreviousAndPauseThroughTheMenu) {
    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const std::wstring start = WindowText(main);
    ASSERT_EQ(start, Wide("Картинки [3]"));

    Choose(program, Item::Next);
    const std::wstring first = WaitForNewCaption(program, main, start);
    ASSERT_EQ(first.rfind(Wide(" [3] " + folder_), 0), 0u) << "caption names no picture of the folder";
    Choose(program, Item::Next);
    const std::wstring second = WaitForNewCaption(program, main, first);
    ASSERT_NE(second, first);
    Choose(program, Item::Previous);
    EXPECT_EQ(WaitForNewCaption(program, main, second), first);
    Choose(program, Item::Next);  // forward through what was shown
    EXPECT_EQ(WaitForNewCaption(program, main, first), second);

    EXPECT_FALSE(PauseLabelShown(main));
    Choose(program, Item::Pause);
    EXPECT_TRUE(program.WaitUntil([&] { return PauseLabelShown(main); })) << "no pause label after Пауза";
    Choose(program, Item::Pause);
    EXPECT_TRUE(program.WaitUntil([&] { return !PauseLabelShown(main); })) << "the label stays after resuming";
    EXPECT_TRUE(program.ErrorBoxes().empty());

    Choose(program, Item::Exit);
    DWORD code = 12345;
    ASSERT_TRUE(program.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
}

TEST_F(TrayMenu, ExcludedPictureLeavesTheListNowAndAfterARestart) {
    std::wstring excludedCaption;
    {
        RunningProgram program(dir_.Path());
        HWND main = program.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        const std::wstring start = WindowText(main);
        Choose(program, Item::Next);
        excludedCaption = WaitForNewCaption(program, main, start);
        Choose(program, Item::Exclude);
        // The count changes first, then the next picture is named.
        const std::wstring counted = Wide(" [2] " + folder_);
        EXPECT_TRUE(program.WaitUntil([&] { return WindowText(main).rfind(counted, 0) == 0; }))
            << "the count did not follow";
        const std::wstring after = WindowText(main);
        EXPECT_NE(after.substr(4), excludedCaption.substr(4)) << "the excluded picture is still shown";
        EXPECT_TRUE(program.ErrorBoxes().empty());
        Choose(program, Item::Exit);
        DWORD code = 12345;
        ASSERT_TRUE(program.WaitForExit(&code));
    }
    // The file: the full path as UTF-8, one line.
    const std::vector<std::uint8_t> bytes = testing_support::ReadFileBytes(ExclusionPath());
    std::wstring path = excludedCaption.substr(excludedCaption.find(L"] ") + 2);
    int n = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, utf8.data(), n, nullptr, nullptr);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), utf8 + "\r\n");

    RunningProgram again(dir_.Path());
    HWND main = again.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(main), Wide("Картинки [2]"));
    PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD code = 12345;
    ASSERT_TRUE(again.WaitForExit(&code));
}

}  // namespace
}  // namespace e2e
