// One program per settings file, on the real program: a second start with the same
// settings.ini hands its request to the running program and ends without touching
// anything; a copy in another folder, with its own settings.ini, runs beside it.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "desktop_values.h"
#include "fixture_files.h"
#include "running_program.h"
#include "base/text.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing_support::DesktopGuard;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

// A second start that finds nobody to take its request gives up after ten seconds;
// one whose request was taken ends long before.
constexpr DWORD kAnsweredWithinMs = 5000;

constexpr COLORREF kPictureColour = RGB(230, 120, 20);

// The middle of the desktop, away from the main window's stored place.
POINT DesktopCentre() { return {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2}; }

class OneProgramPerSettingsFile : public ::testing::Test {
protected:
    // One picture, so the change a request makes is known.
    void SetUp() override {
        folder_ = dir_.Path() + "\\Картинки\\";
        dir_.AddFile("Картинки\\закат.jpg", SolidJpeg(48, 36, kPictureColour));
        // The walk gets the stored folder plus "\": the item carries a doubled separator.
        pictureCaption_ = Wide(" [1] " + folder_ + "\\закат.jpg");
        WriteSettings({});
    }

    std::string SettingsPath() const { return dir_.Path() + "\\settings.ini"; }

    // The full settings with the given values replaced.
    void WriteSettings(std::initializer_list<std::pair<const char*, const char*>> changes) {
        std::vector<IniValue> values = FullSettings(folder_, 140, 110, 240, 180);
        for (const auto& [key, value] : changes) values = With(values, key, value);
        WriteSettingsFile(SettingsPath(), values);
    }

    // A settings file no start can read without a box: a start that read it would
    // stay open with "'влево' is not a valid integer value." on the screen.
    void SpoilSettings() { WriteSettings({{"Left", "влево"}}); }

    // Starts the program in the folder again, as a second double-click on it would,
    // and expects that start to end at once, with 0, having changed nothing in the
    // settings file.
    void ExpectSecondStartEndsAtOnce() {
        const std::vector<std::uint8_t> before = ReadFileBytes(SettingsPath());
        RunningProgram second(dir_.Path(), -1, ProgramCopy::Existing);
        DWORD code = 12345;
        ASSERT_TRUE(second.WaitForExit(&code, kAnsweredWithinMs)) << "the second start is still running";
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(ReadFileBytes(SettingsPath()), before) << "the second start changed settings.ini";
    }

    TempDir dir_;
    std::string folder_;
    std::wstring pictureCaption_;
};

// Window mode: the running program comes forward, as the tray icon's double-click
// brings it, whether it was minimized through its taskbar entry or merely behind the
// window of another program. There is still one main window and one tray icon.
TEST_F(OneProgramPerSettingsFile, SecondStartBringsTheRunningProgramForwardAndEndsTouchingNothing) {
    struct Case {
        const char* name;
        bool minimize;
    } cases[] = {{"minimized", true}, {"behind another window", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings({});
        RunningProgram first(dir_.Path());
        HWND main = first.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        SpoilSettings();

        // The other program's window: the settings of a copy in another folder are
        // of no concern, it only has to take the front.
        TempDir otherDir;
        std::unique_ptr<RunningProgram> other;
        if (c.minimize) {
            std::vector<HWND> entry = first.Windows(L"ZorvaneApplication", false);
            ASSERT_EQ(entry.size(), 1u);
            PostMessageW(entry.front(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            ASSERT_TRUE(first.WaitUntil([&] { return !IsWindowVisible(main); })) << "the minimize left the window";
        } else {
            WriteSettingsFile(otherDir.Path() + "\\settings.ini", FullSettings(folder_, 300, 300, 240, 180));
            other = std::make_unique<RunningProgram>(otherDir.Path());
            HWND otherMain = other->WaitForMainWindow();
            ASSERT_NE(otherMain, nullptr);
            SetForegroundWindow(otherMain);
            ASSERT_TRUE(other->WaitUntil([&] { return GetForegroundWindow() == otherMain; }))
                << "the other program's window did not come to the front";
        }

        ExpectSecondStartEndsAtOnce();
        EXPECT_TRUE(first.WaitUntil([&] { return IsWindowVisible(main) && GetForegroundWindow() == main; }))
            << "the running program did not come forward; front window " << GetForegroundWindow();
        EXPECT_EQ(first.Windows(L"ZorvaneForm", true).size(), 1u);
        EXPECT_EQ(first.TrayIconWindows().size(), 1u);
        EXPECT_TRUE(first.ErrorBoxes().empty());
        CloseAndExpectCleanExit(first, main);
        if (other) CloseAndExpectCleanExit(*other, other->WaitForMainWindow());
    }
}

// Desktop mode: the request shows the next picture, which becomes the wallpaper; the
// main window stays hidden as after any change there.
TEST_F(OneProgramPerSettingsFile, InDesktopModeSecondStartShowsTheNextPicture) {
    DesktopGuard guard;
    WriteSettings({{"desktop", "1"}, {"restore", "0"}});
    RunningProgram first(dir_.Path());
    HWND main = first.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(WindowText(main), pictureCaption_);
    SpoilSettings();

    ExpectSecondStartEndsAtOnce();
    ASSERT_TRUE(first.WaitUntil([&] { return WindowText(main) == pictureCaption_; }))
        << "no change; caption " << testing::PrintToString(WindowText(main));
    EXPECT_TRUE(first.WaitUntil([&] { return !IsWindowVisible(main); }));
    EXPECT_TRUE(first.WaitUntil([&] { return NearColour(ScreenPixel(DesktopCentre()), kPictureColour); }))
        << "the desktop does not show the picture";
    EXPECT_TRUE(first.ErrorBoxes().empty());
    EXPECT_EQ(first.TrayIconWindows().size(), 1u);
    CloseAndExpectCleanExit(first, main);
}

// A copy in another folder has a settings file of its own and runs beside the first.
TEST_F(OneProgramPerSettingsFile, CopyInAnotherFolderRunsAlongside) {
    TempDir otherDir;
    WriteSettingsFile(otherDir.Path() + "\\settings.ini", FullSettings(folder_, 300, 300, 240, 180));
    RunningProgram first(dir_.Path());
    HWND main = first.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    RunningProgram other(otherDir.Path());
    HWND otherMain = other.WaitForMainWindow();
    ASSERT_NE(otherMain, nullptr) << "the copy in another folder did not run";
    for (RunningProgram* program : {&first, &other}) {
        EXPECT_TRUE(program->Running());
        EXPECT_EQ(program->TrayIconWindows().size(), 1u);
        EXPECT_EQ(program->Windows(L"ZorvaneForm", true).size(), 1u);
    }
    CloseAndExpectCleanExit(other, otherMain);
    CloseAndExpectCleanExit(first, main);
}

// Two starts at the same moment: one program runs, the other start ends with 0
// before it has built anything.
TEST_F(OneProgramPerSettingsFile, TwoStartsAtOnceLeaveOneProgram) {
    RunningProgram one(dir_.Path());
    RunningProgram two(dir_.Path(), -1, ProgramCopy::Existing);
    RunningProgram* ended = nullptr;
    ASSERT_TRUE(one.WaitUntil([&] {
        ended = !one.Running() ? &one : !two.Running() ? &two : nullptr;
        return ended != nullptr;
    })) << "both starts still run";
    RunningProgram& running = ended == &one ? two : one;
    DWORD code = 12345;
    ASSERT_TRUE(ended->WaitForExit(&code, 0));
    EXPECT_EQ(code, 0u);
    HWND main = running.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(running.TrayIconWindows().size(), 1u);
    EXPECT_TRUE(running.ErrorBoxes().empty());
    CloseAndExpectCleanExit(running, main);
}

// The first program is still starting (its start-up box is open): the second start
// ends all the same, opens no box of its own, and the running program answers its
// request once the start-up is through. Started minimized, the first would show no
// window until a restore: the request is that restore.
TEST_F(OneProgramPerSettingsFile, SecondStartWhileTheFirstIsStartingIsAnsweredAfterTheStartUp) {
    SpoilSettings();
    RunningProgram first(dir_.Path(), SW_SHOWMINNOACTIVE);
    HWND box = first.WaitForErrorBox();
    ASSERT_NE(box, nullptr) << "no start-up box";

    ExpectSecondStartEndsAtOnce();
    EXPECT_EQ(first.ErrorBoxes().size(), 1u);
    DismissBox(box);
    HWND main = first.WaitForMainWindow();
    ASSERT_NE(main, nullptr) << "the request was not answered after the start-up";
    EXPECT_TRUE(first.WaitUntil([&] { return GetForegroundWindow() == main; }))
        << "in front: " << base::Narrow(ClassOf(GetForegroundWindow())) << " \""
        << base::Narrow(WindowText(GetForegroundWindow())) << "\" visible " << IsWindowVisible(main);
    EXPECT_EQ(first.TrayIconWindows().size(), 1u);
    CloseAndExpectCleanExit(first, main);
}

// A start just as the running program ends: the request is not handed to a program
// on its way out (one that would drop it), so a program runs afterwards, the later
// one. Tried a few times, as the moment the start meets the exit varies.
TEST_F(OneProgramPerSettingsFile, StartDuringTheExitRunsAfterIt) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        RunningProgram first(dir_.Path());
        HWND main = first.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        PostMessageW(main, WM_CLOSE, 0, 0);
        RunningProgram second(dir_.Path(), -1, ProgramCopy::Existing);
        DWORD code = 12345;
        ASSERT_TRUE(first.WaitForExit(&code));
        HWND secondMain = second.WaitForMainWindow();
        ASSERT_NE(secondMain, nullptr) << "no program runs after the exit";
        EXPECT_EQ(second.TrayIconWindows().size(), 1u);
        CloseAndExpectCleanExit(second, secondMain);
    }
}

}  // namespace
}  // namespace e2e
