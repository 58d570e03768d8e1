// Desktop mode of the real program: a tray click makes the chosen picture the
// wallpaper of Wine's virtual desktop, and the former wallpaper comes back at exit.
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
using testing_support::RegistryValue;
using testing_support::TempDir;
using testing_support::TextValue;

constexpr COLORREF kPictureColour = RGB(230, 120, 20);
constexpr COLORREF kFormerColour = RGB(20, 130, 210);

// The middle of the desktop, away from the main window's stored place.
POINT DesktopCentre() { return {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2}; }

class DesktopMode : public ::testing::Test {
protected:
    // One picture in the folder, so the change is known; a former wallpaper of
    // another colour, set as a user would have set it.
    void SetUp() override {
        folder_ = dir_.Path() + "\\Обои\\";
        picture_ = dir_.AddFile("Обои\\закат.jpg", SolidJpeg(96, 72, kPictureColour));
        former_ = dir_.AddFile("прежние.bmp", SolidBmp(96, 72, kFormerColour));
        testing_support::SetSystemWallpaper(former_);
        ASSERT_TRUE(ShowsColour(kFormerColour)) << "the former wallpaper does not show";
    }

    void WriteSettings(const char* restore) {
        std::vector<IniValue> values = FullSettings(folder_, 140, 110, 240, 180);
        values = With(values, "desktop", "1");
        values = With(values, "restore", restore);
        WriteSettingsFile(dir_.Path() + "\\settings.ini", values);
    }

    // Waits for the desktop's middle to show the colour.
    bool ShowsColour(COLORREF colour) {
        const DWORD start = GetTickCount();
        while (!NearColour(seen_ = ScreenPixel(DesktopCentre()), colour)) {
            if (GetTickCount() - start > kWaitTimeoutMs) return false;
            Sleep(20);
        }
        return true;
    }

    DesktopGuard guard_;
    TempDir dir_;
    std::string folder_, picture_, former_;
    COLORREF seen_ = 0;
};

TEST_F(DesktopMode, TrayClickSetsThePictureAsWallpaperAndHidesTheWindowExitRestoresByTheOption) {
    struct Case {
        const char* restore;
        bool formerBack;
    } cases[] = {{"1", true}, {"0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("restore=") + c.restore);
        testing_support::SetSystemWallpaper(former_);
        ASSERT_TRUE(ShowsColour(kFormerColour));
        testing_support::RemovePath(DesktopGuard::SystemFile());
        WriteSettings(c.restore);
        const std::optional<testing_support::RegistryValue> styleBefore = ReadDesktopValue("WallpaperStyle");
        const std::optional<testing_support::RegistryValue> tileBefore = ReadDesktopValue("TileWallpaper");

        RunningProgram program(dir_.Path());
        HWND main = program.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        std::vector<HWND> trays = program.TrayIconWindows();
        ASSERT_EQ(trays.size(), 1u);
        // Start-up changes nothing on the desktop.
        EXPECT_EQ(testing_support::SystemWallpaper(), former_);

        PostMessageW(trays.front(), kTrayCallback, kTrayIconId, WM_LBUTTONUP);
        ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(main); })) << "the main window stayed";
        EXPECT_TRUE(program.ErrorBoxes().empty());
        EXPECT_EQ(WindowText(main), Wide(" [1] " + folder_ + "\\закат.jpg"));

        const std::string conv = DesktopGuard::SystemFile();
        EXPECT_NE(GetFileAttributesA(conv.c_str()), INVALID_FILE_ATTRIBUTES) << conv << " is missing";
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(conv));
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("2"));
        EXPECT_TRUE(ShowsColour(kPictureColour))
            << "desktop pixel " << std::hex << seen_ << ", picture " << kPictureColour;

        PostMessageW(main, WM_CLOSE, 0, 0);
        DWORD code = 12345;
        ASSERT_TRUE(program.WaitForExit(&code));
        EXPECT_EQ(code, 0u);

        if (c.formerBack) {
            EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
            // Style and tile as they were before the start.
            EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), styleBefore);
            EXPECT_EQ(ReadDesktopValue("TileWallpaper"), tileBefore);
            EXPECT_TRUE(ShowsColour(kFormerColour))
                << "desktop pixel " << std::hex << seen_ << ", former wallpaper " << kFormerColour;
        } else {
            EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(conv));
            EXPECT_TRUE(ShowsColour(kPictureColour));
        }
        // conv.bmp stays after exit.
        EXPECT_NE(GetFileAttributesA(conv.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

}  // namespace
}  // namespace e2e
