// The tray icon of the real program, driven as the shell drives it: its callback
// message posted to the icon's window, and the real popup menu answered by keys.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "fixture_files.h"
#include "running_program.h"
#include "support/test_support.h"
#include "ui/tray_icon.h"

namespace e2e {
namespace {

using testing_support::TempDir;

class TrayIcon : public ::testing::Test {
protected:
    // A picture folder with a Cyrillic name and three pictures of distinct colours;
    // the stored folder ends with "\" as the folder chooser writes it.
    void SetUp() override {
        folder_ = dir_.Path() + "\\Картинки отпуска\\";
        const std::string root = "Картинки отпуска\\";
        dir_.AddFile(root + "красный.bmp", SolidBmp(16, 12, RGB(200, 30, 30)));
        dir_.AddFile(root + "зелёный.jpg", SolidJpeg(16, 12, RGB(30, 180, 60)));
        dir_.AddFile(root + "Синий\\синий.jpeg", SolidJpeg(16, 12, RGB(40, 60, 200)));
        // The walk gets the stored folder plus "\": items carry a doubled separator.
        const std::string item = folder_ + "\\";
        colourOfCaption_ = {
            {Wide(" [3] " + item + "красный.bmp"), RGB(200, 30, 30)},
            {Wide(" [3] " + item + "зелёный.jpg"), RGB(30, 180, 60)},
            {Wide(" [3] " + item + "Синий\\синий.jpeg"), RGB(40, 60, 200)},
        };
        WriteSettingsFile(SettingsPath(), FullSettings(folder_, 140, 110, 240, 180));
    }

    std::string SettingsPath() const { return dir_.Path() + "\\settings.ini"; }

    // The one hidden utility window of the program that owns the notification icon.
    static HWND TrayWindow(const RunningProgram& program) {
        std::vector<HWND> owners = program.TrayIconWindows();
        EXPECT_EQ(owners.size(), 1u) << "utility windows owning a notification icon";
        if (owners.empty()) return nullptr;
        EXPECT_FALSE(IsWindowVisible(owners.front()));
        return owners.front();
    }

    TempDir dir_;
    std::string folder_;
    std::map<std::wstring, COLORREF> colourOfCaption_;
};

TEST_F(TrayIcon, ClickShowsARandomPictureOfTheListWithItsPathInTheCaption) {
    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    const std::wstring startCaption = Wide("Картинки [3]");
    ASSERT_EQ(WindowText(main), startCaption);
    HWND tray = TrayWindow(program);
    ASSERT_NE(tray, nullptr);

    // Presses, other buttons and moves over the icon do nothing.
    for (UINT action : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEMOVE}) {
        DWORD_PTR result = 0;
        ASSERT_TRUE(
            SendMessageTimeoutW(tray, kTrayCallback, kTrayIconId, action, SMTO_ABORTIFHUNG, kWaitTimeoutMs, &result))
            << "action " << action;
        EXPECT_EQ(WindowText(main), startCaption) << "action " << action;
    }
    EXPECT_TRUE(program.Windows(L"#32768", true).empty()) << "a menu opened";

    // A click: the left button released over the icon.
    PostMessageW(tray, kTrayCallback, kTrayIconId, WM_LBUTTONUP);
    ASSERT_TRUE(program.WaitUntil([&] { return WindowText(main) != startCaption; }))
        << "the caption did not change after the click";
    std::wstring caption = WindowText(main);
    auto shown = colourOfCaption_.find(caption);
    ASSERT_NE(shown, colourOfCaption_.end()) << "caption names no picture of the list";
    EXPECT_TRUE(program.ErrorBoxes().empty());

    // The picture fills the view (proportions off): its colour reaches the screen.
    SIZE client = ClientSize(main);
    POINT centre{client.cx / 2, client.cy / 2};
    ClientToScreen(main, &centre);
    COLORREF seen = 0;
    EXPECT_TRUE(program.WaitUntil([&] { return NearColour(seen = ScreenPixel(centre), shown->second); }))
        << "pixel at the view's centre is " << std::hex << seen << ", expected near " << shown->second;
    EXPECT_TRUE(program.ErrorBoxes().empty());

    PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD code = 12345;
    ASSERT_TRUE(program.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
}

TEST_F(TrayIcon, MenuExitEndsTheProgramAndSavesTheGeometry) {
    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    HWND tray = TrayWindow(program);
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(SetWindowPos(main, nullptr, 260, 190, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    SIZE client = ClientSize(main);

    // The right button released over the icon opens the menu.
    PostMessageW(tray, kTrayCallback, kTrayIconId, WM_RBUTTONUP);
    HWND menu = program.WaitForPopupMenu();
    ASSERT_NE(menu, nullptr) << "no popup menu opened";

    // End selects the last item, "Выход"; Enter chooses it.
    PostMessageW(menu, WM_KEYDOWN, VK_END, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    DWORD code = 12345;
    ASSERT_TRUE(program.WaitForExit(&code)) << "the program did not end after the menu's last item";
    EXPECT_EQ(code, 0u);

    EXPECT_EQ(ReadProfileString(SettingsPath(), "WindowPosition", "Left"), "260");
    EXPECT_EQ(ReadProfileString(SettingsPath(), "WindowPosition", "Top"), "190");
    EXPECT_EQ(ReadProfileString(SettingsPath(), "WindowSize", "Width"), std::to_string(client.cx));
    EXPECT_EQ(ReadProfileString(SettingsPath(), "WindowSize", "Height"), std::to_string(client.cy));
}

// The icon leaves the notification area as the exit begins, while its window still
// exists: here a save that fails keeps the program at its box, the last exit step.
TEST_F(TrayIcon, ExitTakesTheIconAwayFirst) {
    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    HWND tray = TrayWindow(program);
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(OwnsTrayIcon(tray));
    const std::vector<std::uint8_t> before = testing_support::ReadFileBytes(SettingsPath());
    {
        base::FileHandle lock = testing_support::LockFile(SettingsPath());
        ASSERT_TRUE(lock);
        PostMessageW(main, WM_CLOSE, 0, 0);
        HWND box = program.WaitForErrorBox();
        ASSERT_NE(box, nullptr) << "no box for the failed save at exit";
        EXPECT_EQ(MessageBoxText(box), Wide("Unable to write to " + SettingsPath() + "."));
        EXPECT_TRUE(IsWindow(tray));
        EXPECT_FALSE(OwnsTrayIcon(tray)) << "the icon stayed while the exit ran";
        DismissBox(box);
    }
    DWORD code = 12345;
    ASSERT_TRUE(program.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(testing_support::ReadFileBytes(SettingsPath()), before);
}

}  // namespace
}  // namespace e2e
