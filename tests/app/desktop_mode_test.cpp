// Desktop mode, and the capture and restore of the wallpaper, on the real main window
// with the real registry, files and SystemParametersInfo.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <jerror.h>

#include <functional>
#include <optional>
#include <utility>

#include "app/settings_window.h"
#include "base/handles.h"
#include "base/text.h"
#include "graphics/bmp_file.h"
#include "graphics/picture.h"
#include "jpeg_encoder.h"
#include "main_window_fixture.h"
#include "slideshow/random_pick.h"
#include "system_encoder.h"
#include "wallpaper/wallpaper_ahead.h"
#include "bmp_maker.h"
#include "support/canvas.h"

namespace testing_support {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Each test starts from a known desktop: style "7" and tile "5" (values the program
// never writes) and a former wallpaper of its own; the fixture's guard puts the real
// ones back.
class DesktopModeTest : public MainWindowTest {
protected:
    void SetUp() override {
        picture_ = pictureDir_.AddFile("закат.jpg", SolidJpeg(6, 4, RGB(230, 120, 20)));
        former_ = elsewhere_.AddFile("прежние.bmp", SolidBmp(4, 4, RGB(20, 130, 210)));
        WriteDesktopValue("WallpaperStyle", TextValue("7"));
        WriteDesktopValue("TileWallpaper", TextValue("5"));
        SetSystemWallpaper(former_);
        ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    }
    MainWindow& BuildWith(const char* desktop, const char* restore, const char* realSize) {
        std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
        for (SettingLine& l : lines) {
            if (l.key == "desktop") l.value = desktop;
            if (l.key == "restore") l.value = restore;
            if (l.key == "strech") l.value = realSize;
        }
        WriteSettings(lines);
        MainWindow& f = Build();
        EXPECT_EQ(createBoxes_, std::vector<std::string>{});
        Main().slideshow_.SetClock([] { return std::time_t(0); });
        return f;
    }
    // The one picture of the list as the walk lists it (the stored folder ends with "\").
    std::string ListedPicture() const { return pictureDir_.Path() + "\\\\закат.jpg"; }

    void ExpectStyle(char digit) {
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"),
                  (RegistryValue{REG_SZ, Bytes{static_cast<std::uint8_t>(digit), 0}}));
    }
    void ExpectDesktopUntouched() {
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
        EXPECT_EQ(SystemWallpaper(), former_);
    }

    TempDir elsewhere_;
    std::string picture_, former_;
};

// The three ways a change comes, each through the window's own message handling.
struct Caller {
    const char* name;
    std::function<void(MainWindow&)> change;
};

class DesktopModeCallers : public DesktopModeTest {
protected:
    std::vector<Caller> Callers() {
        return {
            {"countdown",
             [](MainWindow& f) {
                 Parts(f).slideshow_.SetCountdown(1);
                 SendMessageW(Parts(f).slideTimer_.Handle(), WM_TIMER, ui::Timer::kTimerId, 0);
             }},
            {"tray click", [this](MainWindow&) { TrayAction(WM_LBUTTONUP); }},
            {"right click", [this](MainWindow&) { RightClick(150, 150); }},
        };
    }
};

TEST_F(DesktopModeCallers, WindowModeTouchesNeitherTheRegistryNorConvBmp) {
    MainWindow& f = BuildWith("0", "0", "1");
    for (const Caller& c : Callers()) {
        SCOPED_TRACE(c.name);
        f.Hide();
        Parts(f).pictureView_.SetPicture(nullptr);
        c.change(f);
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
        EXPECT_EQ(f.Caption(), " [1] " + ListedPicture());
        EXPECT_TRUE(f.Visible());
        ASSERT_NE(Parts(f).pictureView_.Picture(), nullptr);
        EXPECT_EQ(Parts(f).pictureView_.Picture()->Width(), 6);
        ExpectDesktopUntouched();
        EXPECT_FALSE(Exists(DesktopGuard::SystemFile()));
        EXPECT_FALSE(Exists(DesktopGuard::UserFile()));
    }
}

TEST_F(DesktopModeCallers, EveryChangeSetsThePictureAsWallpaperAndHidesTheWindow) {
    MainWindow& f = BuildWith("1", "0", "0");
    for (bool realSize : {false, true})
        for (const Caller& c : Callers()) {
            SCOPED_TRACE(std::string(c.name) + (realSize ? ", real size" : ", stretched"));
            f.SetRealSize(realSize);
            WriteDesktopValue("WallpaperStyle", TextValue("7"));
            SetSystemWallpaper(former_);
            testing_support::RemovePath(DesktopGuard::SystemFile());
            f.Show();
            f.SetCaption("kept");
            graphics::Picture* before = Parts(f).pictureView_.Picture();

            c.change(f);
            EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
            ExpectStyle(realSize ? '0' : '2');
            EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
            EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
            EXPECT_EQ(SystemWallpaper(), DesktopGuard::SystemFile());
            EXPECT_TRUE(Exists(DesktopGuard::SystemFile()));
            EXPECT_EQ(Parts(f).slideshow_.Current(), ListedPicture());
            EXPECT_EQ(f.Caption(), " [1] " + ListedPicture());
            EXPECT_EQ(Parts(f).folderButton_.Hint(), "Выбрать папку\n [1] " + ListedPicture());
            EXPECT_FALSE(f.Visible());
            EXPECT_EQ(Parts(f).pictureView_.Picture(), before);  // the view is not loaded
        }
}

// A PNG with the system's formats on ([Extras] AllFormats=1): in the window composed
// over the window's colour; as the wallpaper a 24-bit conv.bmp composed over black.
TEST_F(DesktopModeTest, APngIsShownOverTheWindowsColourAndBecomesA24BitWallpaperOverBlack) {
    ASSERT_TRUE(DeleteFileW(base::Widen(picture_).c_str()));
    // Opaque orange, then half-covered blue (alpha 128).
    EncodedFrame frame = SolidFrame(4, 2, 0xFFE67814);
    frame.pixels[1] = frame.pixels[5] = 0x800000FF;
    pictureDir_.AddFile("листья.png", EncodeWithSystem(GUID_ContainerFormatPng, {frame}));
    const std::string listed = pictureDir_.Path() + "\\\\листья.png";
    for (const char* desktop : {"0", "1"}) {
        SCOPED_TRACE(desktop);
        std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
        for (SettingLine& l : lines) {
            if (l.key == "desktop") l.value = desktop;
            if (l.key == "strech") l.value = "1";  // real size
        }
        lines.push_back({"Extras", "AllFormats", "1"});
        WriteSettings(lines);
        MainWindowParts f = Parts(Build());
        ASSERT_EQ(f.slideshow_.List().Count(), 1);
        testing_support::RemovePath(DesktopGuard::SystemFile());
        f.pictureView_.SetPicture(nullptr);
        form_->ShowNewPick();
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
        EXPECT_EQ(f.slideshow_.Current(), listed);
        if (std::string(desktop) == "0") {
            // Over silver: 128 of blue and 127/255 of the window's 192.
            ASSERT_NE(f.pictureView_.Picture(), nullptr);
            Canvas canvas(4, 2);
            f.pictureView_.Picture()->Draw(canvas.Dc(), RECT{0, 0, 4, 2});
            EXPECT_EQ(canvas.Pixel(0, 0), (Rgb{0xE6, 0x78, 0x14}));
            EXPECT_TRUE(Near(canvas.Pixel(1, 0), {96, 96, 224}, 2));
            EXPECT_FALSE(Exists(DesktopGuard::SystemFile()));
        } else {
            const Bytes file = ReadFileBytes(DesktopGuard::SystemFile());
            ASSERT_EQ(file.size(), 54u + 2 * 12u);  // 4 x 2 at 24 bits, rows of 12 bytes
            EXPECT_EQ(Get16(file, 28), 24u);
            EXPECT_EQ(Get32(file, 18), 4u);
            EXPECT_EQ(Get32(file, 22), 2u);
            for (int row = 0; row < 2; ++row) {
                const std::uint8_t* p = file.data() + 54 + 12 * row;
                EXPECT_EQ((Bytes{p[0], p[1], p[2]}), (Bytes{0x14, 0x78, 0xE6}));  // blue, green, red
                EXPECT_NEAR(p[3], 128, 1);
                EXPECT_EQ(p[4], 0);
                EXPECT_EQ(p[5], 0);
            }
            EXPECT_EQ(SystemWallpaper(), DesktopGuard::SystemFile());
        }
        Destroy();
    }
}

TEST_F(DesktopModeTest, WindowsDirectoryBlockedMakesThePerUserFileTheWallpaper) {
    MainWindow& f = BuildWith("1", "0", "1");
    ASSERT_TRUE(CreateDirectoryA(DesktopGuard::SystemFile().c_str(), nullptr));
    f.Show();
    TrayAction(WM_LBUTTONUP);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    ExpectStyle('0');
    EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::UserFile()));
    EXPECT_TRUE(Exists(DesktopGuard::UserFile()));
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(f.Caption(), " [1] " + ListedPicture());
}

// A change that fails in desktop mode: its message, the countdown re-armed, the new
// style written, and the wallpaper, caption, hint and window as they were.
TEST_F(DesktopModeTest, FailingChangeKeepsTheWallpaperCaptionHintAndWindow) {
    MainWindow& f = BuildWith("1", "0", "0");
    const std::string held = pictureDir_.AddFile("held.jpg", SolidJpeg(4, 4, 0));
    HeldForWritingElsewhere holder(held);
    ASSERT_TRUE(holder.Holding());
    auto block = [] {
        CreateDirectoryA(DesktopGuard::SystemFile().c_str(), nullptr);
        CreateDirectoryA(DesktopGuard::UserFolder().c_str(), nullptr);
        CreateDirectoryA(DesktopGuard::UserFile().c_str(), nullptr);
    };
    const std::string good = picture_;
    struct Case {
        const char* what;
        std::string picture;
        std::function<void()> prepare;
        std::string message;
    } cases[] = {
        {"missing file", pictureDir_.Path() + "\\нет.jpg", [] {},
         "Cannot open file " + pictureDir_.Path() + "\\нет.jpg."},
        {"held for writing by another process", held, [] {}, "Cannot open file " + held + "."},
        {"a .jpg that is not a JPEG", pictureDir_.AddFile("text.jpg", std::string("hello")), [] {},
         "JPEG error #" + std::to_string(JERR_NO_SOI) + "."},
        {"a broken BMP", pictureDir_.AddFile("broken.bmp", Bytes{'B', 'M', 1, 2}), [] {}, "Bitmap image is not valid."},
        {"both places blocked", good, block, "Cannot create file " + DesktopGuard::SystemFile() + "."},
    };
    for (bool realSize : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (realSize ? ", real size" : ", stretched"));
            f.SetRealSize(realSize);
            c.prepare();
            WriteDesktopValue("WallpaperStyle", TextValue("7"));
            ListOnly(f, {c.picture});
            f.Show();
            f.SetCaption("kept");
            Parts(f).folderButton_.SetHint("kept hint");
            Parts(f).slideshow_.SetInterval(5);
            Parts(f).slideshow_.SetCountdown(1);
            SendMessageW(Parts(f).slideTimer_.Handle(), WM_TIMER, ui::Timer::kTimerId,
                         0);  // through the guard, as a tick comes

            EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{c.message});
            EXPECT_EQ(Parts(f).slideshow_.Countdown(), 5);
            ExpectStyle(realSize ? '0' : '2');
            EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
            EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
            EXPECT_EQ(SystemWallpaper(), former_);
            EXPECT_EQ(Parts(f).slideshow_.Current(), c.picture);
            EXPECT_EQ(f.Caption(), "kept");
            EXPECT_EQ(Parts(f).folderButton_.Hint(), "kept hint");
            EXPECT_TRUE(f.Visible());
        }
}

// What the exit puts back, by the restore option at start-up and the stored path.
TEST_F(DesktopModeTest, ExitRestoresWhatStartUpCapturedWhenRestoringIsOn) {
    struct Case {
        const char* what;
        const char* restore;
        bool storedPath;   // "Wallpaper" holds the former path at start-up
        bool desktopUsed;  // a change in desktop mode before the exit
        bool restored;
    } cases[] = {
        {"restore 1, desktop mode used", "1", true, true, true},
        {"restore 1, desktop mode never used", "1", true, false, true},
        {"restore 0, desktop mode used", "0", true, true, false},
        {"restore 0, desktop mode never used", "0", true, false, false},
        {"restore 1, nothing captured, desktop mode used", "1", false, true, false},
        {"restore 1, nothing captured, desktop mode never used", "1", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDesktopValue("WallpaperStyle", TextValue("7"));
        WriteDesktopValue("TileWallpaper", TextValue("5"));
        SetSystemWallpaper(former_);
        if (!c.storedPath) WriteDesktopValue("Wallpaper", std::nullopt);
        MainWindow& f = BuildWith(c.desktopUsed ? "1" : "0", c.restore, "1");
        EXPECT_EQ(Parts(f).userWallpaper_.RestoreOn(), c.restore[0] == '1');
        // Restore 0: nothing is read at start-up.
        EXPECT_EQ(Parts(f).userWallpaper_.Capture().path,
                  c.restore[0] == '1' && c.storedPath ? std::optional<std::string>(former_) : std::nullopt);
        if (c.desktopUsed) {
            TrayAction(WM_LBUTTONUP);
            ASSERT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
            ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
        }
        const std::optional<RegistryValue> wallpaperBefore = ReadDesktopValue("Wallpaper");
        const std::optional<RegistryValue> styleBefore = ReadDesktopValue("WallpaperStyle");
        Destroy();
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
        if (c.restored) {
            // Style and tile as they were at start-up.
            EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
            EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
            EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
            EXPECT_EQ(SystemWallpaper(), former_);
        } else {
            EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), styleBefore);
            EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
            EXPECT_EQ(ReadDesktopValue("Wallpaper"), wallpaperBefore);
        }
    }
}

// The restore comes first at exit: a geometry save that fails does not stop it.
TEST_F(DesktopModeTest, RestoreComesBeforeTheGeometrySave) {
    MainWindow& f = BuildWith("1", "1", "0");
    TrayAction(WM_LBUTTONUP);
    ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
    f.SetLeft(321);
    const std::string settingsFile = settings::SettingsFilePath();
    base::FileHandle lock(CreateFileA(settingsFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    Destroy();
    lock.Reset();
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{"Unable to write to " + settingsFile + "."});
    EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
}

// The settings window's Apply switches restoring through SetRestoreWallpaper.
TEST_F(DesktopModeTest, SwitchingRestoreOnCapturesOnlyWhenNothingWasCaptured) {
    struct Case {
        const char* what;
        const char* restoreAtStart;
    } cases[] = {{"off at start-up", "0"}, {"on at start-up", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetSystemWallpaper(former_);
        MainWindow& f = BuildWith("1", c.restoreAtStart, "0");
        EXPECT_EQ(Parts(f).userWallpaper_.Capture().path,
                  c.restoreAtStart[0] == '1' ? std::optional<std::string>(former_) : std::nullopt);

        // Off, then on again after a change in desktop mode: with something captured
        // at start-up that stays; with nothing, the wallpaper in force now would be
        // captured, but that is the program's own conv.bmp: nothing captured still.
        f.SetRestoreWallpaper(false);
        EXPECT_FALSE(Parts(f).userWallpaper_.RestoreOn());
        TrayAction(WM_LBUTTONUP);
        ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
        f.SetRestoreWallpaper(true);
        EXPECT_TRUE(Parts(f).userWallpaper_.RestoreOn());
        const bool captured = c.restoreAtStart[0] == '1';
        EXPECT_EQ(Parts(f).userWallpaper_.Capture().path,
                  captured ? std::optional<std::string>(former_) : std::nullopt);
        Destroy();
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(captured ? former_ : DesktopGuard::SystemFile()));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
    }
    // Switched on before any change: the former wallpaper is what comes back.
    SetSystemWallpaper(former_);
    MainWindow& f = BuildWith("1", "0", "0");
    f.SetRestoreWallpaper(true);
    EXPECT_EQ(Parts(f).userWallpaper_.Capture().path, former_);
    TrayAction(WM_LBUTTONUP);
    ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
    Destroy();
    EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    // Switched off: nothing comes back at exit.
    MainWindow& g = BuildWith("1", "1", "0");
    TrayAction(WM_LBUTTONUP);
    g.SetRestoreWallpaper(false);
    WriteDesktopValue("TileWallpaper", TextValue("5"));
    Destroy();
    EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
}

// ---- the end of the program ---------------------------------------------------

// The end of the session runs the exit steps at once and without a box; the exit
// that follows runs none of them again.
TEST_F(DesktopModeTest, EndOfSessionRestoresAndSavesOnceWithoutABox) {
    for (bool saveFails : {false, true}) {
        SCOPED_TRACE(saveFails ? "the settings file locked" : "the settings file writable");
        MainWindow& f = BuildWith("1", "1", "0");
        TrayAction(WM_LBUTTONUP);
        ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
        f.SetLeft(321);
        const std::string settingsFile = settings::SettingsFilePath();
        const std::vector<std::uint8_t> before = ReadFileBytes(settingsFile);
        base::FileHandle lock;
        if (saveFails) lock = LockFile(settingsFile);

        ui::Application& app = ui::Application::Instance();
        app.ResetTerminated();
        EXPECT_EQ(SendMessageW(app.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        SendMessageW(app.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        lock = base::FileHandle();
        EXPECT_TRUE(app.Terminated());
        EXPECT_FALSE(Parts(f).slideTimer_.Enabled());
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
        EXPECT_EQ(SystemWallpaper(), former_);
        if (saveFails)
            EXPECT_EQ(ReadFileBytes(settingsFile), before);
        else
            EXPECT_EQ(settings::IniFile(settingsFile).ReadString("WindowPosition", "Left"), "321");

        // What changes afterwards is left alone by the exit.
        const std::string later = elsewhere_.AddFile("позже.bmp", SolidBmp(2, 2, RGB(1, 2, 3)));
        SetSystemWallpaper(later);
        f.SetLeft(333);
        const std::vector<std::uint8_t> saved = ReadFileBytes(settingsFile);
        Destroy();
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
        EXPECT_EQ(SystemWallpaper(), later);
        EXPECT_EQ(ReadFileBytes(settingsFile), saved);
        SetSystemWallpaper(former_);
        app.ResetTerminated();
    }
}

// A failing save at exit opens the box, which dispatches messages while it is open:
// with a change due every second, none may come, or the wallpaper just put back
// would be replaced for good.
TEST_F(DesktopModeTest, BoxAtExitDispatchingMessagesChangesNothing) {
    MainWindow& f = BuildWith("1", "1", "0");
    f.SetInterval(1);
    TrayAction(WM_LBUTTONUP);
    ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
    ui::Application& app = ui::Application::Instance();
    std::vector<std::string> boxes;
    const HWND tray = Parts(f).trayIcon_.Handle();
    app.SetErrorBox([&](const std::string& text, const std::string&) {
        boxes.push_back(text);
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 2500) {
            app.ProcessMessages();
            // What a user could do while the box is open: a click on the tray icon.
            SendMessageW(tray, ui::TrayIcon::kCallbackMessage, ui::TrayIcon::kIconId, WM_LBUTTONUP);
            Sleep(20);
        }
    });
    const std::string settingsFile = settings::SettingsFilePath();
    {
        base::FileHandle lock = LockFile(settingsFile);
        Destroy();
    }
    InstallErrorBoxRecorder();
    EXPECT_EQ(boxes, std::vector<std::string>{"Unable to write to " + settingsFile + "."});
    EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    EXPECT_EQ(SystemWallpaper(), former_);
}

// Once the exit has begun, no command changes anything.
TEST_F(DesktopModeTest, CommandsDoNothingOnceTheExitHasBegun) {
    MainWindow& f = BuildWith("1", "0", "0");
    f.CreateSettingsWindow();
    f.Close();
    EXPECT_TRUE(f.Exiting());
    EXPECT_FALSE(Parts(f).slideTimer_.Enabled());
    Parts(f).slideshow_.SetCountdown(1);
    SendMessageW(Parts(f).slideTimer_.Handle(), WM_TIMER, ui::Timer::kTimerId, 0);
    TrayAction(WM_LBUTTONUP);
    TrayAction(WM_LBUTTONDBLCLK);
    f.ShowNewPick();
    Parts(f).settingsItem_.OnClick();
    EXPECT_FALSE(Parts(f).settingsWindow_->Visible());
    EXPECT_EQ(Parts(f).slideshow_.Current(), "");
    ExpectDesktopUntouched();
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
}

// ---- the wallpaper kept in the settings file ----------------------------------

std::string Kept(const std::string& key) {
    return settings::IniFile(settings::SettingsFilePath()).ReadString("SavedWallpaper", key);
}

// The capture is kept in the settings file until the restore has put it back; a run
// that ended without its restore leaves it there for the next run, which restores the
// user's wallpaper, not the program's conv.bmp it finds on the desktop.
TEST_F(DesktopModeTest, CaptureIsKeptUntilTheRestoreAndServesTheRunAfterAnUncleanEnd) {
    MainWindow& f = BuildWith("1", "1", "0");
    EXPECT_EQ(Parts(f).userWallpaper_.Capture().path, former_);
    EXPECT_EQ(Kept("Path"), "<" + former_ + ">");
    EXPECT_EQ(Kept("Style"), "<7>");
    EXPECT_EQ(Kept("Tile"), "<5>");
    TrayAction(WM_LBUTTONUP);
    ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
    // The run ends without its restore, as a killed process would: the capture stays.
    Parts(f).userWallpaper_.SetRestore(false);
    Destroy();
    ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
    ASSERT_EQ(Kept("Path"), "<" + former_ + ">");

    // The next run finds conv.bmp on the desktop: the kept wallpaper is the user's.
    WriteDesktopValue("WallpaperStyle", TextValue("2"));
    MainWindow& g = Build();
    EXPECT_EQ(createBoxes_, std::vector<std::string>{});
    EXPECT_EQ(Parts(g).userWallpaper_.Capture().path, former_);
    Destroy();
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
    // Put back: no longer kept.
    EXPECT_EQ(Kept("Path"), "");
    EXPECT_EQ(Kept("Style"), "");
    EXPECT_EQ(Kept("Tile"), "");
}

// What the start-up capture notes when the desktop shows the program's conv.bmp, by
// what the file keeps; and a save at exit that fails keeps the kept wallpaper.
TEST_F(DesktopModeTest, ConvBmpOnTheDesktopIsNeverTheUsersWallpaper) {
    BuildWith("1", "0", "0");
    TrayAction(WM_LBUTTONUP);
    ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
    Destroy();
    // Nothing kept: nothing captured, and the exit leaves the desktop alone.
    MainWindow& g = BuildWith("1", "1", "0");
    EXPECT_FALSE(Parts(g).userWallpaper_.Capture().Captured());
    EXPECT_EQ(Kept("Path"), "");
    Destroy();
    EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
    // Something kept: that is the capture, also when switched on by Apply.
    std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
    for (SettingLine& l : lines)
        if (l.key == "desktop") l.value = "1";
    lines.push_back({"SavedWallpaper", "Path", "<" + former_ + ">"});
    lines.push_back({"SavedWallpaper", "Style", "-"});
    lines.push_back({"SavedWallpaper", "Tile", "<1>"});
    WriteSettings(lines);
    MainWindow& h = Build();
    EXPECT_FALSE(Parts(h).userWallpaper_.RestoreOn());
    h.SetRestoreWallpaper(true);
    EXPECT_EQ(Parts(h).userWallpaper_.Capture().path, former_);
    EXPECT_EQ(Parts(h).userWallpaper_.Capture().style, std::nullopt);
    EXPECT_EQ(Parts(h).userWallpaper_.Capture().tile, std::optional<std::string>("1"));
    {
        base::FileHandle lock = LockFile(settings::SettingsFilePath());
        Destroy();
    }
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{"Unable to write to " + settings::SettingsFilePath() + "."});
    EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(former_));
    EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), std::nullopt);
    EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("1"));
    EXPECT_EQ(Kept("Path"), "<" + former_ + ">");  // the save failed: still kept
}

// A desktop without a picture (an empty "Wallpaper": the user chose a plain colour)
// is the user's wallpaper like any other: captured and kept as such, and at exit the
// picture leaves the desktop again, its style and tile as they were. A run that ended
// without its restore leaves it kept for the next run, which puts it back.
TEST_F(DesktopModeTest, APlainDesktopComesBackAtExit) {
    for (const bool cleanEnd : {true, false}) {
        SCOPED_TRACE(cleanEnd ? "an exit" : "a run that ended without its restore, then an exit");
        WriteDesktopValue("Wallpaper", TextValue(""));
        WriteDesktopValue("WallpaperStyle", TextValue("7"));
        MainWindow& f = BuildWith("1", "1", "0");
        EXPECT_EQ(Parts(f).userWallpaper_.Capture().path, std::optional<std::string>(""));
        EXPECT_EQ(Kept("Path"), "<>");
        EXPECT_EQ(Kept("Style"), "<7>");
        EXPECT_EQ(Kept("Tile"), "<5>");
        TrayAction(WM_LBUTTONUP);
        ASSERT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
        ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
        if (!cleanEnd) {
            Parts(f).userWallpaper_.SetRestore(false);
            Destroy();
            ASSERT_EQ(ReadDesktopValue("Wallpaper"), TextValue(DesktopGuard::SystemFile()));
            ASSERT_EQ(Kept("Path"), "<>");
            WriteDesktopValue("WallpaperStyle", TextValue("2"));
            MainWindow& g = Build();
            EXPECT_EQ(createBoxes_, std::vector<std::string>{});
            EXPECT_EQ(Parts(g).userWallpaper_.Capture().path, std::optional<std::string>(""));
        }
        Destroy();
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
        EXPECT_EQ(ReadDesktopValue("Wallpaper"), TextValue(""));
        EXPECT_EQ(SystemWallpaper(), "");
        EXPECT_EQ(ReadDesktopValue("WallpaperStyle"), TextValue("7"));
        EXPECT_EQ(ReadDesktopValue("TileWallpaper"), TextValue("5"));
        EXPECT_EQ(Kept("Path"), "");
    }
}

// ---- the next change made ahead ----

// The side file a change made ahead is converted into, beside the Windows directory's
// conv.bmp.
std::string SideFile() { return DesktopGuard::SystemFile() + wallpaper::kAheadSuffix; }

// Which file a path names (its volume and index): a file renamed into place keeps it.
std::optional<std::pair<DWORD, std::uint64_t>> FileIdentity(const std::string& path) {
    base::FileHandle file(CreateFileW(base::Widen(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.Get(), &info)) return std::nullopt;
    return std::pair{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The worker has settled: made the side file, or given up.
bool AheadSettled(MainWindowParts main) {
    return main.wallpaperAhead_.Current() != wallpaper::WallpaperAhead::State::Running;
}
bool AheadReady(MainWindowParts main) {
    return main.wallpaperAhead_.Current() == wallpaper::WallpaperAhead::State::Ready;
}

// What a desktop change leaves: the file, the values, the wallpaper and the boxes.
struct ChangeOutcome {
    slideshow::PictureSet shown;
    Bytes file;
    std::optional<RegistryValue> style, tile, wallpaper;
    std::string systemWallpaper;
    std::vector<std::string> boxes;
};

class DesktopAheadTest : public DesktopModeTest {
protected:
    // One change of a run: what it lists and sets before its change, and whether the
    // last change's conv.bmp stays (then nothing is to be written).
    struct Step {
        const char* name;
        std::function<void(MainWindow&)> prepare;
        bool keepFile = false;
    };

    // Each step's change through the timer, as a tick comes, from the values "7"/"5"
    // and the former wallpaper; with read-ahead on, once the next change is made ahead.
    std::vector<ChangeOutcome> Run(MainWindow& f, bool ahead, const std::vector<Step>& steps) {
        f.SetReadAhead(ahead);
        std::vector<ChangeOutcome> outcomes;
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.name) + (ahead ? ", read ahead" : ", at its turn"));
            WriteDesktopValue("WallpaperStyle", TextValue("7"));
            WriteDesktopValue("TileWallpaper", TextValue("5"));
            SetSystemWallpaper(former_);
            step.prepare(f);
            const slideshow::PictureSet next = Parts(f).slideshow_.Next();
            std::optional<std::pair<DWORD, std::uint64_t>> side;
            if (ahead && step.keepFile) {
                // The change would write nothing: nothing is made ahead.
                EXPECT_EQ(Parts(f).wallpaperAhead_.Current(), wallpaper::WallpaperAhead::State::Idle);
                EXPECT_FALSE(Exists(SideFile()));
            } else if (ahead) {
                EXPECT_TRUE(PumpMessagesUntil([&] { return AheadSettled(Parts(f)); }));
                EXPECT_TRUE(AheadReady(Parts(f)));
                side = FileIdentity(SideFile());
                EXPECT_TRUE(side.has_value()) << "no side file made ahead";
                EXPECT_TRUE(wallpaper::IsOwnWallpaperFile(SideFile()));
            } else {
                EXPECT_FALSE(Exists(SideFile()));
            }
            if (!step.keepFile) RemovePath(DesktopGuard::SystemFile());
            const std::optional<std::pair<DWORD, std::uint64_t>> before = FileIdentity(DesktopGuard::SystemFile());
            Parts(f).slideshow_.SetCountdown(1);
            SendMessageW(Parts(f).slideTimer_.Handle(), WM_TIMER, ui::Timer::kTimerId, 0);

            ChangeOutcome o{Parts(f).slideshow_.CurrentSet(),
                            ReadFileBytes(DesktopGuard::SystemFile()),
                            ReadDesktopValue("WallpaperStyle"),
                            ReadDesktopValue("TileWallpaper"),
                            ReadDesktopValue("Wallpaper"),
                            SystemWallpaper(),
                            TakeErrorBoxes()};
            if (ahead) {
                EXPECT_EQ(o.shown, next);
                // Swapped in: conv.bmp is the side file, which is gone by its own name
                // (the next change's may take that name at once); kept: conv.bmp is the
                // one that was there.
                if (step.keepFile) {
                    EXPECT_EQ(FileIdentity(DesktopGuard::SystemFile()), before) << "written again";
                } else {
                    EXPECT_EQ(FileIdentity(DesktopGuard::SystemFile()), side) << "not the file made ahead";
                }
                // The change after it is made ahead at once: the side file is that one's.
                EXPECT_TRUE(PumpMessagesUntil([&] { return AheadSettled(Parts(f)); }));
                if (!step.keepFile) EXPECT_NE(FileIdentity(SideFile()), side);
            }
            outcomes.push_back(std::move(o));
        }
        return outcomes;
    }
};

// A change made ahead writes what the change at its turn writes: the same file bytes,
// values (the style, and "TileWallpaper" back to "0" after a tiled composition of this
// run), wallpaper, and nothing when the last change's file stays; stretched (a photo
// larger than the screen written reduced), at real size, a BMP, and composed for
// three monitors with a picture on each (the monitors handed as a value).
TEST_F(DesktopAheadTest, AChangeMadeAheadWritesWhatTheChangeAtItsTurnWrites) {
    MainWindow& f = BuildWith("1", "0", "0");
    const std::string large = pictureDir_.AddFile("большой.jpg", SolidJpeg(1700, 1300, RGB(30, 160, 90)));
    const std::string bmp = pictureDir_.AddFile("синий.bmp", SolidBmp(40, 30, RGB(0, 0, 200)));
    std::vector<std::string> three;
    for (int i = 0; i < 3; ++i)
        three.push_back(pictureDir_.AddFile("m" + std::to_string(i) + ".bmp", SolidBmp(8, 6, RGB(80 * i, 255, 0))));
    const auto single = [this](const std::string& picture, bool realSize) {
        return [this, picture, realSize](MainWindow& w) {
            Parts(w).behaviour_.picturePerMonitor = false;
            Parts(w).behaviour_.wallpaperFit = settings::WallpaperFit::Stretch;
            w.SetRealSize(realSize);
            ListOnly(w, {picture});
        };
    };
    const std::vector<Step> steps = {
        {"a small photo, stretched", single(picture_, false)},
        {"a photo larger than the screen, stretched", single(large, false)},
        {"the same again, its file kept", single(large, false), true},
        {"that photo at real size", single(large, true)},
        {"a BMP at real size", single(bmp, true)},
        {"three monitors, a picture on each",
         [&](MainWindow& w) {
             Parts(w).monitors_ = {{0, 0, 320, 240, true}, {-320, 0, 0, 240, false}, {320, 0, 560, 320, false}};
             Parts(w).behaviour_.picturePerMonitor = true;
             Parts(w).behaviour_.wallpaperFit = settings::WallpaperFit::Fill;
             w.SetRealSize(false);
             w.SetDesktopMode(true);  // fits the changes to the monitors
             ListOnly(w, three);
         }},
        {"then one picture stretched again",
         [&](MainWindow& w) {
             Parts(w).monitors_ = wallpaper::ListMonitors();
             single(bmp, false)(w);
             w.SetDesktopMode(true);
         }},
    };
    // From a run whose last change was made as always.
    Run(f, false, {steps.back()});
    const std::vector<ChangeOutcome> atItsTurn = Run(f, false, steps);
    const std::vector<ChangeOutcome> madeAhead = Run(f, true, steps);
    ASSERT_EQ(madeAhead.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].name);
        EXPECT_EQ(madeAhead[i].boxes, std::vector<std::string>{});
        EXPECT_FALSE(madeAhead[i].file.empty());
        EXPECT_EQ(madeAhead[i].shown, atItsTurn[i].shown);
        EXPECT_TRUE(madeAhead[i].file == atItsTurn[i].file) << "other bytes";
        EXPECT_EQ(madeAhead[i].style, atItsTurn[i].style);
        EXPECT_EQ(madeAhead[i].tile, atItsTurn[i].tile);
        EXPECT_EQ(madeAhead[i].wallpaper, atItsTurn[i].wallpaper);
        EXPECT_EQ(madeAhead[i].systemWallpaper, atItsTurn[i].systemWallpaper);
    }
    EXPECT_EQ(madeAhead[2].file, madeAhead[1].file);
    EXPECT_EQ(madeAhead[5].shown.size(), 3u);
    // Spanned ("22", "0") or tiled from the primary monitor ("0", "1"), as the system does it.
    EXPECT_EQ(madeAhead[5].style == TextValue("22"), madeAhead[5].tile == TextValue("0"));
}

// Whatever changes the answer throws the side file away: the change after it writes
// what it writes without read-ahead. A new answer is made ahead anew; desktop mode off
// leaves no side file.
TEST_F(DesktopAheadTest, WhatChangesTheAnswerThrowsTheSideFileAway) {
    MainWindow& f = BuildWith("1", "0", "0");
    const std::string large = pictureDir_.AddFile("большой.jpg", SolidJpeg(1700, 1300, RGB(30, 160, 90)));
    const std::string other = pictureDir_.AddFile("другой.bmp", SolidBmp(10, 10, RGB(200, 0, 0)));
    struct Case {
        const char* name;
        settings::WallpaperFit fit;  // the look before
        std::function<void(MainWindow&)> invalidate;
        bool madeAnew;
    } cases[] = {
        {"real size", settings::WallpaperFit::Stretch, [](MainWindow& w) { w.SetRealSize(true); }, true},
        {"the look", settings::WallpaperFit::Stretch,
         [](MainWindow& w) {
             settings::BehaviourOptions b = Parts(w).behaviour_;
             b.wallpaperFit = settings::WallpaperFit::Fit;
             w.SetBehaviour(b);
         },
         true},
        {"the monitors", settings::WallpaperFit::Fill,
         [](MainWindow& w) {
             Parts(w).monitors_ = {{0, 0, 300, 200, true}};
             w.SetDesktopMode(true);
         },
         true},
        {"a new list", settings::WallpaperFit::Stretch, [&](MainWindow& w) { ListOnly(w, {other}); }, true},
        {"desktop mode off", settings::WallpaperFit::Stretch, [](MainWindow& w) { w.SetDesktopMode(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parts(f).behaviour_.wallpaperFit = c.fit;
        // The last change's file gone: the change is one to make.
        RemovePath(DesktopGuard::SystemFile());
        Parts(f).monitors_ = wallpaper::ListMonitors();
        f.SetRealSize(false);
        f.SetDesktopMode(true);
        ListOnly(f, {large});
        ASSERT_TRUE(PumpMessagesUntil([&] { return AheadSettled(Main()); }));
        ASSERT_TRUE(AheadReady(Main()));
        const int made = Main().wallpaperAhead_.Prepared();
        c.invalidate(f);
        ASSERT_TRUE(PumpMessagesUntil([&] { return AheadSettled(Main()); }));
        if (!c.madeAnew) {
            EXPECT_EQ(Main().wallpaperAhead_.Current(), wallpaper::WallpaperAhead::State::Idle);
            EXPECT_FALSE(Exists(SideFile()));
            EXPECT_FALSE(Exists(SideFile() + graphics::kTemporarySuffix));
            continue;
        }
        EXPECT_EQ(Main().wallpaperAhead_.Prepared(), made + 1) << "not made anew";
        // The change writes what it writes at its turn.
        RemovePath(DesktopGuard::SystemFile());
        f.ShowNewPick();
        const Bytes ahead = ReadFileBytes(DesktopGuard::SystemFile());
        const std::optional<RegistryValue> style = ReadDesktopValue("WallpaperStyle");
        f.SetReadAhead(false);
        RemovePath(DesktopGuard::SystemFile());
        f.ShowNewPick();
        f.SetReadAhead(true);
        EXPECT_TRUE(ahead == ReadFileBytes(DesktopGuard::SystemFile())) << "other bytes";
        EXPECT_EQ(style, ReadDesktopValue("WallpaperStyle"));
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
    }
}

// A picture rewritten after it was made ahead is converted again at its turn; one gone
// (before it is made ahead, or after) raises nothing until its turn, then the box and
// the state every failing change leaves (the new style, the wallpaper as it was).
TEST_F(DesktopAheadTest, APictureChangedOrGoneIsTakenAtItsTurnAsAlways) {
    MainWindow& f = BuildWith("1", "0", "0");
    struct Case {
        const char* name;
        bool goneBefore;
        bool goneAfter;
    } cases[] = {{"rewritten after", false, false}, {"gone after", false, true}, {"gone before", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDesktopValue("WallpaperStyle", TextValue("7"));
        SetSystemWallpaper(former_);
        const std::string path = pictureDir_.AddFile("меняется.bmp", SolidBmp(12, 8, RGB(0, 90, 0)));
        if (c.goneBefore) {
            ASSERT_TRUE(DeleteFileW(base::Widen(path).c_str()));
        }
        ListOnly(f, {path});
        ASSERT_TRUE(PumpMessagesUntil([&] { return AheadSettled(Main()); }));
        EXPECT_EQ(Main().wallpaperAhead_.Current(),
                  c.goneBefore ? wallpaper::WallpaperAhead::State::Failed : wallpaper::WallpaperAhead::State::Ready);
        if (c.goneAfter && !c.goneBefore) {
            ASSERT_TRUE(DeleteFileW(base::Widen(path).c_str()));
        }
        if (!c.goneAfter) pictureDir_.AddFile("меняется.bmp", SolidBmp(20, 16, RGB(0, 90, 0)));
        ui::Application::Instance().ProcessMessages();
        EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{}) << "a box before its turn";
        Parts(f).slideshow_.SetCountdown(1);
        SendMessageW(Parts(f).slideTimer_.Handle(), WM_TIMER, ui::Timer::kTimerId, 0);
        EXPECT_FALSE(Exists(SideFile()));
        ExpectStyle('2');
        if (c.goneAfter) {
            EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{"Cannot open file " + path + "."});
            EXPECT_EQ(SystemWallpaper(), former_);
        } else {
            EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
            const Bytes file = ReadFileBytes(DesktopGuard::SystemFile());
            ASSERT_GE(file.size(), 54u);
            EXPECT_EQ(Get32(file, 18), 20u) << "the picture as it was made ahead";
            EXPECT_EQ(SystemWallpaper(), DesktopGuard::SystemFile());
        }
    }
}

// The exit stops the worker first: a conversion under way ends, and no side file (nor
// its temporary name) stays in either folder.
TEST_F(DesktopAheadTest, TheExitLeavesNoSideFile) {
    const std::string large = pictureDir_.AddFile("огромный.jpg", SolidJpeg(4000, 3000, RGB(90, 90, 90)));
    for (bool whileConverting : {false, true}) {
        SCOPED_TRACE(whileConverting ? "while converting" : "once made");
        MainWindow& w = BuildWith("1", "0", "1");
        ListOnly(w, {large});
        if (!whileConverting) {
            ASSERT_TRUE(PumpMessagesUntil([&] { return AheadSettled(Main()); }));
            ASSERT_TRUE(Exists(SideFile()));
        }
        w.BeginExit();
        EXPECT_TRUE(Main().wallpaperAhead_.Stopped());
        EXPECT_EQ(Main().wallpaperAhead_.Current(), wallpaper::WallpaperAhead::State::Idle);
        for (const std::string& conv : {DesktopGuard::SystemFile(), DesktopGuard::UserFile()})
            for (const char* suffix : {"", graphics::kTemporarySuffix}) {
                const std::string side = conv + wallpaper::kAheadSuffix + suffix;
                EXPECT_FALSE(Exists(side)) << side;
            }
        Destroy();
    }
}

}  // namespace
}  // namespace testing_support
