// Start-up, exit and the folder chooser on the real main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "app/settings_window.h"
#include "base/handles.h"
#include "jpeg_encoder.h"
#include "main_window_fixture.h"
#include "slideshow/folder_chooser.h"
#include "wallpaper/wallpaper.h"

namespace testing_support {
namespace {

const std::string kNoValue = "'' is not a valid integer value.";

bool TopMost(const MainWindow& f) { return (GetWindowLongPtrW(f.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

class StartupTest : public MainWindowTest {
protected:
    void SetUp() override {
        pictureDir_.AddFile("one.jpg", SolidBmp(4, 4, RGB(255, 0, 0)));
        pictureDir_.AddFile("sub\\two.bmp", SolidBmp(4, 4, RGB(0, 255, 0)));
        pictureDir_.AddFile("sub\\three.JPEG", SolidBmp(4, 4, RGB(0, 0, 255)));
        pictureDir_.AddFile("readme.txt", "x");
    }
    // The window as designed: its place and size, its caption, the countdown and interval
    // of the construction, an empty list and the built-in picture.
    static void ExpectTheDesignedWindow(MainWindow& f) {
        EXPECT_EQ(f.Left(), 800);
        EXPECT_EQ(f.Top(), 160);
        EXPECT_EQ(f.Width(), 288);
        EXPECT_EQ(f.Height(), 276);
        EXPECT_EQ(f.Caption(), "Картинки");
        const slideshow::Slideshow& show = f.Slides();
        EXPECT_EQ(show.Countdown(), 4);
        EXPECT_EQ(show.Interval(), 4);
        EXPECT_EQ(show.List().Count(), 0);
        const graphics::Picture* picture = Parts(f).pictureView_.Picture();
        ASSERT_NE(picture, nullptr);  // the built-in picture
        EXPECT_EQ(picture->Width(), 768);
        EXPECT_EQ(picture->Height(), 576);
    }
};

// The settings file cut after each key: what was applied, and what ran after.
TEST_F(StartupTest, LoadStopsAtTheFirstMissingKey) {
    std::vector<SettingLine> full = FullSettings(pictureDir_.Path() + "\\");
    // Desktop and restore on, unlike their initial values, so that their keys show.
    ASSERT_EQ(full[10].key, "desktop");
    ASSERT_EQ(full[11].key, "restore");
    full[10].value = "1";
    full[11].value = "1";
    // A wallpaper of the test's own on the desktop, so the capture has a known answer.
    TempDir elsewhere;
    const std::string former = elsewhere.AddFile("прежние.bmp", SolidBmp(4, 4, RGB(20, 130, 210)));
    SetSystemWallpaper(former);
    for (size_t kept = 0; kept <= full.size(); ++kept) {
        SCOPED_TRACE("keys kept: " + std::to_string(kept));
        WriteSettings(std::vector<SettingLine>(full.begin(), full.begin() + static_cast<long>(kept)));
        MainWindow& f = Build();
        bool complete = kept == full.size();

        EXPECT_EQ(createBoxes_, complete ? std::vector<std::string>{} : std::vector<std::string>{kNoValue});
        EXPECT_EQ(Parts(f).slideshow_.Folder(), kept >= 1 ? pictureDir_.Path() + "\\" : "");
        EXPECT_EQ(f.Left(), kept >= 2 ? 100 : 800);
        EXPECT_EQ(Parts(f).windowedGeometry_.left, kept >= 2 ? 100 : 0);
        EXPECT_EQ(f.Top(), kept >= 3 ? 80 : 160);
        EXPECT_EQ(Parts(f).windowedGeometry_.top, kept >= 3 ? 80 : 0);
        if (kept >= 4) {
            EXPECT_EQ(f.ClientHeight(), 200);
        }
        EXPECT_EQ(Parts(f).windowedGeometry_.clientHeight, kept >= 4 ? 200 : 0);
        if (kept >= 5) {
            EXPECT_EQ(f.ClientWidth(), 300);
        }
        EXPECT_EQ(Parts(f).windowedGeometry_.clientWidth, kept >= 5 ? 300 : 0);
        if (kept < 4) {
            EXPECT_EQ(f.Width(), 288);
            EXPECT_EQ(f.Height(), 276);
        }
        EXPECT_EQ(Parts(f).pictureView_.Proportional(), kept >= 6);
        EXPECT_EQ(Parts(f).pictureView_.Center(), kept >= 7);  // "2" counts as on
        EXPECT_EQ(Parts(f).pictureView_.IncrementalDisplay(), kept >= 8);
        EXPECT_EQ(TopMost(f), kept >= 9);
        EXPECT_EQ(Parts(f).slideshow_.Interval(), kept >= 10 ? 7 : 4);
        EXPECT_EQ(Parts(f).slideshow_.Countdown(), complete ? 120 : kept >= 10 ? 7 : 4);
        EXPECT_EQ(f.DesktopMode(), kept >= 11);
        EXPECT_EQ(Parts(f).userWallpaper_.RestoreOn(), kept >= 12);
        EXPECT_EQ(Parts(f).userWallpaper_.Capture().path,
                  kept >= 12 ? std::optional<std::string>(former) : std::nullopt);
        EXPECT_EQ(f.RealSize(), complete);
        EXPECT_TRUE(f.Windowed());
        EXPECT_EQ(Parts(f).slideshow_.List().Count(), complete ? 3 : 0);
        EXPECT_EQ(f.Caption(), complete ? "Картинки [3]" : "Картинки");
        Destroy();
    }
}

// The first start of a copy: no settings file at all. No box; the designed window,
// an empty list, a hint on the folder button that says what to do, and the countdown
// of the construction (4): the first change falls due four ticks later and, with
// nothing listed, changes nothing. The settings window shows the designed options
// and closes without a box, returning the previews to them.
TEST_F(StartupTest, FirstStartWithoutSettingsFileIsNoError) {
    const std::string path = settings::SettingsFilePath();
    ASSERT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    MainWindow& f = Restart();
    EXPECT_EQ(createBoxes_, std::vector<std::string>{});
    ExpectTheDesignedWindow(f);
    EXPECT_EQ(Parts(f).slideshow_.Folder(), "");
    const std::string hint = Parts(f).folderButton_.Hint();
    EXPECT_EQ(hint.substr(0, hint.find('\n')), "Выбрать папку");
    EXPECT_NE(hint.find("папку с картинками"), std::string::npos) << hint;
    for (int tick = 0; tick < 4; ++tick) f.OnSlideTick();
    EXPECT_EQ(Parts(f).slideshow_.Countdown(), 4);  // the change fell due and found nothing to show
    EXPECT_EQ(Parts(f).slideshow_.Current(), "");

    // The settings window: the designed states, no box, and the close returns the
    // previews to them.
    f.ShowSettingsWindow();
    SettingsWindowParts w = Settings();
    EXPECT_TRUE(TakeErrorBoxes().empty());
    EXPECT_FALSE(w.proportionalBox_.Checked());
    EXPECT_FALSE(w.centerBox_.Checked());
    EXPECT_FALSE(w.centerBox_.Enabled());
    EXPECT_FALSE(w.incrementalBox_.Checked());
    EXPECT_FALSE(w.stayOnTopBox_.Checked());
    EXPECT_FALSE(w.autostartBox_.Checked());
    EXPECT_FALSE(w.desktopBox_.Checked());
    EXPECT_TRUE(w.restoreBox_.Checked());
    EXPECT_FALSE(w.restoreBox_.Enabled());
    EXPECT_FALSE(w.realSizeBox_.Checked());
    EXPECT_FALSE(w.realSizeBox_.Enabled());
    EXPECT_EQ(w.intervalEdit_.Text(), "4");
    w.proportionalBox_.SetChecked(true);
    w.stayOnTopBox_.SetChecked(true);
    EXPECT_TRUE(Parts(f).pictureView_.Proportional());
    Parts(f).slideshow_.SetCountdown(2);
    SendMessageW(Main().settingsWindow_->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpMessagesFor(20);
    EXPECT_TRUE(TakeErrorBoxes().empty());
    EXPECT_FALSE(Main().settingsWindow_->Visible());
    EXPECT_FALSE(Parts(f).pictureView_.Proportional());
    EXPECT_FALSE(TopMost(f));
    EXPECT_EQ(Parts(f).slideshow_.Countdown(), 4);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was stored";
    // Shown again after the close, the designed states come back over the edits.
    w.intervalEdit_.SetText("9");
    f.ShowSettingsWindow();
    EXPECT_FALSE(w.proportionalBox_.Checked());
    EXPECT_EQ(w.intervalEdit_.Text(), "4");
    EXPECT_TRUE(TakeErrorBoxes().empty());

    // A folder chosen: the hint is the designed one again, and the folder is stored.
    slideshow::SetFolderBrowser([this](HWND, const std::string&) { return pictureDir_.Path(); });
    f.ChooseFolder();
    slideshow::SetFolderBrowser(nullptr);
    EXPECT_EQ(Parts(f).folderButton_.Hint(), "Выбрать папку");
    EXPECT_EQ(f.Caption(), " [3]");
    EXPECT_TRUE(TakeErrorBoxes().empty());

    // The exit stores the designed options beside the folder and the window: the next
    // start, which finds a file, finds every value in it and raises no box.
    Destroy();
    settings::IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Image", "Interval"), "4");
    EXPECT_EQ(ini.ReadString("Image", "restore"), "1");
    EXPECT_EQ(ini.ReadString("autorun", "on"), "0");
    MainWindow& again = Restart();
    EXPECT_EQ(createBoxes_, std::vector<std::string>{});
    EXPECT_EQ(again.Caption(), "Картинки [3]");
    again.ShowSettingsWindow();
    EXPECT_TRUE(TakeErrorBoxes().empty());
    EXPECT_EQ(Settings().intervalEdit_.Text(), "4");
}

// A settings file that is there but holds nothing is no first start: its missing
// values raise the conversion error as designed, and the window opens as designed.
TEST_F(StartupTest, AnEmptySettingsFileStillSaysWhatIsMissing) {
    WriteSettings({});
    ASSERT_NE(GetFileAttributesA(settings::SettingsFilePath().c_str()), INVALID_FILE_ATTRIBUTES);
    MainWindow& f = Build();
    EXPECT_EQ(createBoxes_, std::vector<std::string>{kNoValue});
    EXPECT_EQ(LastErrorBoxCaption(), "Zorvane");
    EXPECT_EQ(Parts(f).folderButton_.Hint(), "Выбрать папку");
    ExpectTheDesignedWindow(f);
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(ui::Application::Instance().MainForm(), &f);
    Destroy();
    EXPECT_EQ(ui::Application::Instance().MainForm(), nullptr);
}

TEST_F(StartupTest, StoredValueFormsAndBadNumbers) {
    struct Case {
        const char* interval;
        int expected;     // when it converts
        const char* box;  // when it does not
    } cases[] = {
        {" 12", 12, nullptr},
        {"+12", 12, nullptr},
        {"$C", 12, nullptr},
        {"0xC", 12, nullptr},
        {"0", 0, nullptr},
        {"-3", -3, nullptr},
        {"12x", 0, "'12x' is not a valid integer value."},
        {"-2147483648", INT_MIN, nullptr},
        {"2147483647", INT_MAX, nullptr},
        {"$80000000", INT_MIN, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
        lines[9].value = c.interval;
        WriteSettings(lines);
        MainWindow& f = Build();
        if (c.box) {
            EXPECT_EQ(createBoxes_, std::vector<std::string>{c.box});
            EXPECT_EQ(Parts(f).slideshow_.Interval(), 4);
            EXPECT_EQ(Parts(f).slideshow_.List().Count(), 0);
        } else {
            EXPECT_EQ(createBoxes_, std::vector<std::string>{});
            EXPECT_EQ(Parts(f).slideshow_.Interval(), c.expected);
            EXPECT_EQ(Parts(f).slideshow_.Countdown(), 120);
        }
        Destroy();
    }
}

TEST_F(StartupTest, FlagsOfTwoCountAsOnOnlyWhereNotZeroIsTheTest) {
    std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
    for (size_t i = 5; i < lines.size(); ++i)
        if (lines[i].key != "Interval") lines[i].value = "2";
    lines[10].value = "0";  // desktop mode would hide the window; checked separately
    WriteSettings(lines);
    MainWindow& f = Build();
    EXPECT_TRUE(Parts(f).pictureView_.Proportional());
    EXPECT_TRUE(Parts(f).pictureView_.Center());
    EXPECT_TRUE(Parts(f).pictureView_.IncrementalDisplay());
    EXPECT_FALSE(TopMost(f));
    EXPECT_FALSE(Parts(f).userWallpaper_.RestoreOn());
    EXPECT_FALSE(f.RealSize());
    Destroy();
    lines[10].value = "2";
    WriteSettings(lines);
    EXPECT_TRUE(Build().DesktopMode());
}

TEST_F(StartupTest, ExitSavesPositionAndClientSize) {
    WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
    MainWindow& f = Build();
    SetWindowPos(f.Handle(), nullptr, 150, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    f.SetClientWidth(333);
    f.SetClientHeight(222);
    Destroy();
    settings::IniFile ini(settings::SettingsFilePath());
    EXPECT_EQ(ini.ReadString("WindowPosition", "Left"), "150");
    EXPECT_EQ(ini.ReadString("WindowPosition", "Top"), "90");
    EXPECT_EQ(ini.ReadString("WindowSize", "Height"), "222");
    EXPECT_EQ(ini.ReadString("WindowSize", "Width"), "333");
    EXPECT_EQ(ini.ReadString("Image", "Interval"), "7");  // nothing else is touched
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{});
}

// The file cannot be written while another program holds it without sharing (a
// read-only attribute does not stop root under Wine).
TEST_F(StartupTest, ExitSaveToLockedFileShowsTheBoxAndKeepsTheFile) {
    WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
    MainWindow& f = Build();
    f.SetLeft(555);
    std::string path = settings::SettingsFilePath();
    std::vector<std::uint8_t> before = ReadFileBytes(path);
    base::FileHandle lock(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    Destroy();
    lock.Reset();
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{"Unable to write to " + path + "."});
    EXPECT_EQ(ReadFileBytes(path), before);
}

// Stored client sizes at the ends of the integer range: the window becomes as large
// or as small as the system lets a window be; ordinary sizes are exact.
TEST_F(StartupTest, StoredSizesAtTheEndsOfTheRange) {
    const int maxWidth = GetSystemMetrics(SM_CXMAXTRACK), maxHeight = GetSystemMetrics(SM_CYMAXTRACK);
    const int minWidth = GetSystemMetrics(SM_CXMINTRACK), minHeight = GetSystemMetrics(SM_CYMINTRACK);
    struct Case {
        const char* value;
        int width, height;  // of the whole window; 0: the stored value is the client size
    } cases[] = {
        {"2147483647", maxWidth, maxHeight},  {"2147483646", maxWidth, maxHeight},
        {"$7FFFFFF8", maxWidth, maxHeight},   {"100000", maxWidth, maxHeight},
        {"-2147483648", minWidth, minHeight}, {"-2147483647", minWidth, minHeight},
        {"-5", minWidth, minHeight},          {"300", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
        lines[3].value = c.value;  // Height
        lines[4].value = c.value;  // Width
        WriteSettings(lines);
        MainWindow& f = Build();
        EXPECT_EQ(createBoxes_, std::vector<std::string>{});
        if (c.width) {
            EXPECT_EQ(f.Width(), c.width);
            EXPECT_EQ(f.Height(), c.height);
        } else {
            EXPECT_EQ(f.ClientWidth(), 300);
            EXPECT_EQ(f.ClientHeight(), 300);
        }
        EXPECT_EQ(Parts(f).windowedGeometry_.clientWidth, f.ClientWidth());
        EXPECT_EQ(Parts(f).windowedGeometry_.clientHeight, f.ClientHeight());
        EXPECT_EQ(f.Left(), 100);
        EXPECT_EQ(f.Top(), 80);
        // The rest of the load went on.
        EXPECT_EQ(Parts(f).slideshow_.Interval(), 7);
        EXPECT_EQ(Parts(f).slideshow_.List().Count(), 3);
        Destroy();
    }
}

class FolderChooserTest : public StartupTest {
protected:
    ~FolderChooserTest() override { slideshow::SetFolderBrowser(nullptr); }
    std::string offered_;
    HWND owner_ = nullptr;
    int browsed_ = 0;
    void Answer(std::optional<std::string> answer) {
        slideshow::SetFolderBrowser([this, answer](HWND owner, const std::string& initial) {
            ++browsed_;
            owner_ = owner;
            offered_ = initial;
            // Every window of the program is disabled while the browser is open.
            EXPECT_FALSE(IsWindowEnabled(form_->Handle()));
            for (const auto& [window, enabled] : ThreadWindows()) EXPECT_FALSE(enabled) << window;
            return answer;
        });
    }
};

TEST_F(FolderChooserTest, ChoiceRebuildsTheListCaptionAndStoredFolder) {
    WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
    MainWindow& f = Build();
    f.CreateSettingsWindow();  // disabled with the rest while the browser is open
    f.ShowSettingsWindow();
    TempDir other;
    other.AddFile("x.bmp", SolidBmp(2, 2, 0));
    other.AddFile("deep\\y.jpg", SolidBmp(2, 2, 0));
    Answer(other.Path());
    Parts(f).folderButton_.Click();
    EXPECT_EQ(browsed_, 1);
    EXPECT_EQ(owner_, ui::Application::Instance().Handle());
    EXPECT_EQ(offered_, pictureDir_.Path() + "\\");
    EXPECT_TRUE(IsWindowEnabled(f.Handle()));
    EXPECT_TRUE(IsWindowEnabled(Parts(f).settingsWindow_->Handle()));
    EXPECT_EQ(Parts(f).slideshow_.Folder(), other.Path());
    EXPECT_EQ(f.Caption(), " [2]");
    std::vector<std::string> items{Parts(f).slideshow_.List()[0], Parts(f).slideshow_.List()[1]};
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{other.Path() + "\\deep\\y.jpg", other.Path() + "\\x.bmp"}));
    settings::IniFile ini(settings::SettingsFilePath());
    EXPECT_EQ(ini.ReadString("Путь", "путь"), other.Path() + "\\");
}

// A folder named outside the code page: stored as it is (the settings file then
// UTF-16 with a byte-order mark, everything else in it kept) and walked again from
// the file at the next start, its pictures named as they are.
TEST_F(FolderChooserTest, AFolderOutsideTheCodePageIsStoredAndReadBackAtTheNextStart) {
    WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
    const std::vector<std::uint8_t> before = ReadFileBytes(settings::SettingsFilePath());
    ASSERT_FALSE(before.empty());
    ASSERT_NE(before[0], 0xFF) << "the fixture is an 8-bit file";
    MainWindow& f = Build();
    TempDir other;
    const std::string chosen = other.AddDir("日本 Café 😀");
    const std::string picture = other.AddFile("日本 Café 😀\\写真.bmp", SolidBmp(2, 2, 0));
    Answer(chosen);
    Parts(f).folderButton_.Click();
    EXPECT_EQ(f.Caption(), " [1]");
    EXPECT_EQ(Parts(f).slideshow_.List()[0], picture);
    EXPECT_TRUE(TakeErrorBoxes().empty());

    const std::vector<std::uint8_t> after = ReadFileBytes(settings::SettingsFilePath());
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], 0xFF);
    EXPECT_EQ(after[1], 0xFE);
    for (std::size_t i = 2; i + 1 < after.size(); i += 2)  // no character '?' (U+003F)
        EXPECT_FALSE(after[i] == '?' && after[i + 1] == 0) << "at byte " << i;
    settings::IniFile ini(settings::SettingsFilePath());
    EXPECT_EQ(ini.ReadString("Путь", "путь"), chosen + "\\");
    EXPECT_EQ(ini.ReadString("WindowSize", "Width"), "300");

    Destroy();
    MainWindow& again = Build();
    EXPECT_EQ(Parts(again).slideshow_.Folder(), chosen + "\\");
    EXPECT_EQ(again.Caption(), "Картинки [1]");
    again.ShowNewPick();
    EXPECT_EQ(again.Caption(), " [1] " + chosen + "\\\\写真.bmp");
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

TEST_F(FolderChooserTest, EmptyFolderStillStoresTheChoice) {
    WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
    MainWindow& f = Build();
    TempDir empty;
    Answer(empty.Path());
    Parts(f).folderButton_.Click();
    EXPECT_EQ(f.Caption(), " [0]");
    EXPECT_EQ(Parts(f).slideshow_.List().Count(), 0);
    EXPECT_EQ(settings::IniFile(settings::SettingsFilePath()).ReadString("Путь", "путь"), empty.Path() + "\\");
}

TEST_F(FolderChooserTest, CancelChangesNothing) {
    WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
    MainWindow& f = Build();
    std::vector<std::uint8_t> before = ReadFileBytes(settings::SettingsFilePath());
    ui::Form other;  // a window the program keeps disabled itself stays so
    other.CreateHandle(10, 10, 100, 100, "other");
    EnableWindow(other.Handle(), FALSE);
    const std::map<HWND, bool> windowsBefore = ThreadWindows();
    Answer(std::nullopt);
    Parts(f).folderButton_.Click();
    EXPECT_EQ(browsed_, 1);
    EXPECT_EQ(ThreadWindows(), windowsBefore);
    EXPECT_EQ(f.Caption(), "Картинки [3]");
    EXPECT_EQ(Parts(f).slideshow_.List().Count(), 3);
    EXPECT_EQ(ReadFileBytes(settings::SettingsFilePath()), before);
}

TEST_F(FolderChooserTest, ButtonDoesNothingWhileAWalkIsInProgress) {
    WriteSettings(FullSettings(pictureDir_.Path() + "\\"));
    MainWindow& f = Build();
    Answer(pictureDir_.Path());
    // A click on the folder button itself that arrives while the walk dispatches messages.
    const POINT at = SpotOn(Parts(f).folderButton_);
    ASSERT_EQ(f.ControlAt(at), &Parts(f).folderButton_);
    int clicks = 0, clicksInWalk = 0;
    Parts(f).folderButton_.OnClick = [&] {
        ++clicks;
        if (f.Walking()) ++clicksInWalk;
        f.ChooseFolder();
    };
    PostMessageW(f.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(f.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ListFolder(f, pictureDir_.Path());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clicksInWalk, 1);                        // the click ran inside the walk
    EXPECT_EQ(browsed_, 0);                            // and opened no browser
    EXPECT_EQ(Parts(f).slideshow_.List().Count(), 3);  // the walk's own items only, not a second walk's
}

// A stored place that no monitor shows any of (kept on a monitor that is gone) brings
// the window, whole, onto the nearest monitor; a place partly on one stays as stored.
// The file keeps the stored place until the exit's save.
TEST_F(StartupTest, APositionOffEveryMonitorComesOntoTheNearest) {
    struct Case {
        int left, top;
        bool moves;
    } cases[] = {{-5000, 4000, true}, {5000, 100, true}, {100, -3000, true}, {-100, 100, false}, {900, 700, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top);
        std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
        ASSERT_EQ(lines[1].key, "Left");
        ASSERT_EQ(lines[2].key, "Top");
        lines[1].value = std::to_string(c.left);
        lines[2].value = std::to_string(c.top);
        WriteSettings(lines);
        MainWindow& f = Build();
        f.Show();
        RECT r{};
        GetWindowRect(f.Handle(), &r);
        if (!c.moves) {
            EXPECT_EQ(f.Left(), c.left);
            EXPECT_EQ(f.Top(), c.top);
        } else {
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(f.Handle(), MONITOR_DEFAULTTONULL), &monitor))
                << r.left << "," << r.top << "," << r.right << "," << r.bottom;
            RECT work{};
            ASSERT_TRUE(IntersectRect(&work, &monitor.rcWork, &monitor.rcMonitor));
            EXPECT_GE(r.left, work.left);
            EXPECT_GE(r.top, work.top);
            EXPECT_LE(r.right, work.right);
            EXPECT_LE(r.bottom, work.bottom);
            // Moved no further than onto the monitor: along the side it was off.
            const auto expectOnSide = [](LONG stored, LONG low, LONG high, LONG start, LONG end, const char* side) {
                if (stored >= high) {
                    EXPECT_EQ(end, high) << side;
                } else if (stored < low) {
                    EXPECT_EQ(start, low) << side;
                } else {
                    EXPECT_EQ(start, stored) << side;
                }
            };
            expectOnSide(c.left, work.left, work.right, r.left, r.right, "across");
            expectOnSide(c.top, work.top, work.bottom, r.top, r.bottom, "down");
        }
        // Full screen and back returns to the place it came to.
        EXPECT_EQ(Parts(f).windowedGeometry_.left, f.Left());
        EXPECT_EQ(Parts(f).windowedGeometry_.top, f.Top());
        EXPECT_EQ(settings::IniFile(settings::SettingsFilePath()).ReadString("WindowPosition", "Left"),
                  std::to_string(c.left));
        Destroy();
        EXPECT_EQ(settings::IniFile(settings::SettingsFilePath()).ReadString("WindowPosition", "Left"),
                  std::to_string(c.moves ? r.left : c.left));
    }
}

// The start-up walk lets ticks through: they leave the countdown as it stands, so no
// timed change picks from the half-read list, the caption is the designed one with the
// count, and the first change comes 120 ticks after the walk, also with an interval of
// one second. A click on the tray icon still changes the picture at once.
TEST_F(StartupTest, NoTimedChangeDuringTheStartUpWalk) {
    // Whichever picture the first change picks shows without a box.
    pictureDir_.AddFile("one.jpg", testing_support::SolidJpeg(4, 4, RGB(255, 0, 0)));
    pictureDir_.AddFile("sub\\three.JPEG", testing_support::SolidJpeg(4, 4, RGB(0, 0, 255)));
    std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
    ASSERT_EQ(lines[9].key, "Interval");
    lines[9].value = "1";
    WriteSettings(lines);
    PostedCall walk;
    int ticksInWalk = 0;
    std::string shownInWalk = "?";
    walk.Post([&] {
        auto* f = dynamic_cast<MainWindow*>(ui::Application::Instance().MainForm());
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 5; ++i) {
            if (f->Walking()) ++ticksInWalk;
            SendMessageW(Parts(*f).slideTimer_.Handle(), WM_TIMER, ui::Timer::kTimerId, 0);  // as a tick comes
        }
        shownInWalk = Parts(*f).slideshow_.Current();
    });
    MainWindow& f = Build();
    Parts(f).slideTimer_.SetEnabled(false);
    ASSERT_EQ(walk.Ran(), 1) << "the walk did not dispatch the posted ticks";
    EXPECT_EQ(ticksInWalk, 5);
    EXPECT_EQ(shownInWalk, "");
    EXPECT_EQ(createBoxes_, std::vector<std::string>{});
    EXPECT_EQ(Parts(f).slideshow_.Current(), "");
    EXPECT_EQ(f.Caption(), "Картинки [3]");
    EXPECT_FALSE(f.Visible());
    EXPECT_EQ(Parts(f).slideshow_.Countdown(), 120);
    for (int tick = 1; tick < 120; ++tick) f.OnSlideTick();
    EXPECT_EQ(Parts(f).slideshow_.Current(), "") << "a change before the 120th tick";
    f.OnSlideTick();
    ASSERT_NE(Parts(f).slideshow_.Current(), "");
    EXPECT_EQ(f.Caption(), " [3] " + Parts(f).slideshow_.Current());
    EXPECT_EQ(Parts(f).slideshow_.Countdown(), 1);  // then every tick, as the interval says
    EXPECT_TRUE(TakeErrorBoxes().empty());
}

// The application's own window carries the taskbar entry; the launcher's show of
// the main window must leave it hidden however the main window came to be shown,
// also when a click on the tray icon during the start-up walk has shown it already.
class TaskbarEntryTest : public MainWindowTest {
protected:
    void SetUp() override {
        pictureDir_.AddFile("sub\\one.bmp", SolidBmp(8, 6, RGB(255, 0, 0)));
        pictureDir_.AddFile("two.bmp", SolidBmp(8, 6, RGB(0, 255, 0)));
        std::vector<SettingLine> lines = FullSettings(pictureDir_.Path() + "\\");
        WriteSettings(lines);
    }
    void TearDown() override {
        // The application object outlives the test: no minimized state, no entry.
        ui::Application& app = ui::Application::Instance();
        app.Restore();
        ShowWindow(app.Handle(), SW_HIDE);
    }
};

TEST_F(TaskbarEntryTest, LauncherShowAfterTicksDuringTheStartUpWalk) {
    struct Case {
        const char* what;
        int showCommand;
        int clicks;  // clicks on the tray icon during the start-up walk
        bool mainShown, entryShown;
    } cases[] = {
        {"normal, no click", SW_SHOWNORMAL, 0, true, false},
        {"normal, a click", SW_SHOWNORMAL, 1, true, false},
        {"maximized, three clicks", SW_SHOWMAXIMIZED, 3, true, false},
        // A minimized start shows the minimized entry alone, as without the click.
        {"minimized, no click", SW_SHOWMINNOACTIVE, 0, false, true},
        {"minimized, a click", SW_SHOWMINNOACTIVE, 1, false, true},
    };
    ui::Application& app = ui::Application::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PostedCall walk;
        int clicksInWalk = 0;
        bool shownInWalk = false;
        walk.Post([&] {
            auto* f = dynamic_cast<MainWindow*>(app.MainForm());
            ASSERT_NE(f, nullptr);
            for (int i = 0; i < c.clicks; ++i) {
                if (f->Walking()) ++clicksInWalk;
                SendMessageW(Parts(*f).trayIcon_.Handle(), ui::TrayIcon::kCallbackMessage, ui::TrayIcon::kIconId,
                             WM_LBUTTONUP);  // as the shell reports a click
            }
            shownInWalk = f->Visible();
        });
        MainWindow& f = Build();
        ASSERT_EQ(walk.Ran(), 1) << "the walk did not dispatch the posted clicks";
        EXPECT_EQ(clicksInWalk, c.clicks);
        EXPECT_EQ(shownInWalk, c.clicks > 0);  // a change during the walk shows the window
        EXPECT_EQ(createBoxes_, std::vector<std::string>{});

        // What the loop shows once it runs: observed from inside it, then closed.
        bool mainShown = false, entryShown = false, entryMinimized = false;
        PostedCall loop;
        loop.Post([&] {
            mainShown = f.Visible();
            entryShown = IsWindowVisible(app.Handle()) != FALSE;
            entryMinimized = IsIconic(app.Handle()) != FALSE;
            PostMessageW(f.Handle(), WM_CLOSE, 0, 0);
        });
        app.Run(c.showCommand);
        EXPECT_EQ(loop.Ran(), 1);
        EXPECT_EQ(mainShown, c.mainShown);
        EXPECT_EQ(entryShown, c.entryShown);
        EXPECT_EQ(entryMinimized, c.entryShown);

        app.ResetTerminated();
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        TearDown();
        Destroy();
    }
}

}  // namespace
}  // namespace testing_support
