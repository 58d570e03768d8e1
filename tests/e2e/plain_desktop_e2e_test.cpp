// A user whose desktop shows no picture, only its colour (an empty "Wallpaper"),
// runs the real program in desktop mode with restoring on: after a change and an
// exit the desktop is plain again, with the style it had, not the program's conv.bmp.
#include <gtest/gtest.h>

#include <windows.h>

#include "desktop_values.h"
#include "fixture_files.h"
#include "running_program.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing_support::DesktopGuard;
using testing_support::ReadDesktopValue;
using testing_support::TempDir;
using testing_support::TextValue;
using testing_support::WriteDesktopValue;

constexpr COLORREF kPictureColour = RGB(230, 120, 20);

POINT DesktopCentre() { return {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2}; }

// Waits for the desktop's middle to show the colour, or, with `shown` false, any other.
bool DesktopShows(COLORREF colour, bool shown = true) {
    const DWORD start = GetTickCount();
    while (NearColour(ScreenPixel(DesktopCentre()), colour) != shown) {
        if (GetTickCount() - start > kWaitTimeoutMs) return false;
        Sleep(20);
    }
    return true;
}

TEST(PlainDesktop, ComesBackAtExitWithItsStyle) {
    DesktopGuard guard;
    TempDir dir;
    const std::string folder = dir.Path() + "\\Обои\\";
    dir.AddFile("Обои\\закат.jpg", SolidJpeg(96, 72, kPictureColour));
    // The plain desktop as the system's control panel leaves it: "Wallpaper" empty,
    // the style of the picture the user had before ("10", fill) still there.
    testing_support::SetSystemWallpaper("");
    WriteDesktopValue("Wallpaper", TextValue(""));
    WriteDesktopValue("WallpaperStyle", TextValue("10"));
    WriteDesktopValue("TileWallpaper", TextValue("0"));
    ASSERT_TRUE(DesktopShows(kPictureColour, false));
    const std::string settings = dir.Path() + "\\settings.ini";
    WriteSettingsFile(settings, With(With(FullSettings(folder, 140, 110, 240, 180), "desktop", "1"), "restore", "1"));

    RunningProgram program(dir.Path());
    const HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    // The plain desktop is what the program keeps for the restore.
    EXPECT_EQ(ReadProfileString(settings, "SavedWallpaper", "Path"), "<>");
    EXPECT_EQ(ReadProfileString(settings, "SavedWallpaper", "Style"), "<10>");
    const std::vector<HWND> trays = program.TrayIconWindows();
    ASSERT_EQ(trays.size(), 1u);

    PostMessageW(trays.front(), kTrayCallback, kTrayIconId, WM_LBUTTONUP);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(main); })) << "no change was made";
    EXPECT_TRUE(program.ErrorBoxes().empty());
    ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
    EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("2"));
    EXPECT_TRUE(DesktopShows(kPictureColour));

    PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD code = 12345;
    ASSERT_TRUE(program.WaitForExit(&code));
    EXPECT_EQ(code, 0u);

    EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(""));
    EXPECT_EQ(testing_support::SystemWallpaper(), "");
    EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("10"));
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("0"));
    EXPECT_TRUE(DesktopShows(kPictureColour, false)) << "the picture stayed on the desktop";
    // Put back: no longer kept.
    EXPECT_EQ(ReadProfileString(settings, "SavedWallpaper", "Path"), "");
}

}  // namespace
}  // namespace e2e
