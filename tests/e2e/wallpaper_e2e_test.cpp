// Desktop mode of the real program: a tray click makes the chosen picture the
// wallpaper of Wine's virtual desktop, and the former wallpaper comes back at exit.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/text.h"
#include "desktop_values.h"
#include "desktop_wallpaper_standin.h"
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

// Where the system keeps a wallpaper per monitor (here the tests' stand-in for its
// object): the start with restoring on notes each monitor's wallpaper and the
// position and keeps them in settings.ini; the exit, after the desktop settings, puts
// the position and each monitor back and drops the kept copy.
TEST_F(DesktopMode, EachMonitorsWallpaperIsNotedAtStartAndPutBackAtExit) {
    const std::string a = "\\\\?\\DISPLAY#ZOR0A01#5&1a2b3c&0&UID4352";
    const std::string b = "\\\\?\\DISPLAY#ZOR0B02#5&1a2b3c&0&UID4353";
    const std::string second = dir_.AddFile("второй монитор.bmp", SolidBmp(8, 8, kPictureColour));
    const testing_support::StandInState user{{a, b}, {{a, former_}, {b, second}}, 4};
    testing_support::DesktopWallpaperStandIn standIn(user);
    testing_support::RemovePath(DesktopGuard::SystemFile());
    WriteSettings("1");
    const std::string ini = dir_.Path() + "\\settings.ini";
    const auto kept = [&](const char* key) {
        wchar_t text[2048] = {};
        GetPrivateProfileStringW(L"SavedWallpaper", base::Widen(key).c_str(), L"", text, 2048,
                                 base::Widen(ini).c_str());
        return base::Narrow(text);
    };

    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(kept("Position"), "4");
    EXPECT_EQ(kept("Monitors"), "2");
    EXPECT_EQ(kept("Monitor1"), "<" + a + ">");
    EXPECT_EQ(kept("MonitorPath2"), "<" + second + ">");
    for (const std::string& call : standIn.Calls()) EXPECT_EQ(call.rfind("Set", 0), std::string::npos) << call;

    std::vector<HWND> trays = program.TrayIconWindows();
    ASSERT_EQ(trays.size(), 1u);
    PostMessageW(trays.front(), kTrayCallback, kTrayIconId, WM_LBUTTONUP);
    ASSERT_TRUE(program.WaitUntil([&] { return !IsWindowVisible(main); })) << "the main window stayed";
    const std::string conv = DesktopGuard::SystemFile();
    ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(conv));
    // What the system's object would show now: the program's file on every monitor.
    standIn.Set({user.monitors, {{a, conv}, {b, conv}}, 2});

    PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD code = 12345;
    ASSERT_TRUE(program.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(standIn.State(), user);
    EXPECT_EQ(standIn.Calls(), (std::vector<std::string>{"SetPosition\t4\t" + former_,
                                                         "SetWallpaper\t" + a + "\t" + former_ + "\t" + former_,
                                                         "SetWallpaper\t" + b + "\t" + second + "\t" + former_}));
    EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    EXPECT_EQ(kept("Path"), "");
    EXPECT_EQ(kept("Monitors"), "");
}

}  // namespace
}  // namespace e2e
