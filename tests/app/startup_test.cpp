// Start-up, exit and the folder chooser on the real main window.
#include <gtest/gtest.h>

#include <algorithm>

#include "main_window_fixture.h"
#include "slideshow/folder_chooser.h"

namespace testing_support {
namespace {

const std::string kNoValue = "'' is not a valid integer value.";

bool TopMost(const TForm1& f) { return (GetWindowLongPtrW(f.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

class StartupTest : public MainWindowTest {
protected:
    void SetUp() override {
        pictures_.AddFile("one.jpg", SolidBmp(4, 4, RGB(255, 0, 0)));
        pictures_.AddFile("sub\\two.bmp", SolidBmp(4, 4, RGB(0, 255, 0)));
        pictures_.AddFile("sub\\three.JPEG", SolidBmp(4, 4, RGB(0, 0, 255)));
        pictures_.AddFile("readme.txt", "x");
        SavedLeft = SavedTop = SavedClientHeight = SavedClientWidth = 0;
        PictureFolder.clear();
    }
};

// The settings file cut after each key: what was applied, and what ran after.
TEST_F(StartupTest, LoadStopsAtTheFirstMissingKey) {
    std::vector<SettingLine> full = FullSettings(pictures_.Path() + "\\");
    for (size_t kept = 0; kept <= full.size(); ++kept) {
        SCOPED_TRACE("keys kept: " + std::to_string(kept));
        WriteSettings(std::vector<SettingLine>(full.begin(), full.begin() + static_cast<long>(kept)));
        SavedLeft = SavedTop = SavedClientHeight = SavedClientWidth = 0;
        TForm1& f = Build();
        bool complete = kept == full.size();

        EXPECT_EQ(createBoxes_, complete ? std::vector<std::string>{} : std::vector<std::string>{kNoValue});
        EXPECT_EQ(PictureFolder, kept >= 1 ? pictures_.Path() + "\\" : "");
        EXPECT_EQ(f.Left(), kept >= 2 ? 100 : 800);
        EXPECT_EQ(SavedLeft, kept >= 2 ? 100 : 0);
        EXPECT_EQ(f.Top(), kept >= 3 ? 80 : 160);
        EXPECT_EQ(SavedTop, kept >= 3 ? 80 : 0);
        if (kept >= 4) {
            EXPECT_EQ(f.ClientHeight(), 200);
        }
        EXPECT_EQ(SavedClientHeight, kept >= 4 ? 200 : 0);
        if (kept >= 5) {
            EXPECT_EQ(f.ClientWidth(), 300);
        }
        EXPECT_EQ(SavedClientWidth, kept >= 5 ? 300 : 0);
        if (kept < 4) {
            EXPECT_EQ(f.Width(), 288);
            EXPECT_EQ(f.Height(), 276);
        }
        EXPECT_EQ(f.Image1.Proportional(), kept >= 6);
        EXPECT_EQ(f.Image1.Center(), kept >= 7);  // "2" counts as on
        EXPECT_EQ(f.Image1.IncrementalDisplay(), kept >= 8);
        EXPECT_EQ(TopMost(f), kept >= 9);
        EXPECT_EQ(f.FInterval, kept >= 10 ? 7 : 4);
        EXPECT_EQ(f.FCountdown, complete ? 120 : kept >= 10 ? 7 : 4);
        EXPECT_EQ(f.FDesktopMode, 0);
        EXPECT_EQ(f.FRestoreWallpaper, 0);
        EXPECT_EQ(f.FRealSize, complete ? 1 : 0);
        EXPECT_EQ(f.FWindowed, 1);
        EXPECT_EQ(f.ComboBox1.Count(), complete ? 3 : 0);
        EXPECT_EQ(f.Caption(), complete ? "Картинки [3]" : "Картинки");
        Destroy();
    }
}

TEST_F(StartupTest, FirstStartWithoutSettingsFile) {
    TForm1& f = Build();
    EXPECT_EQ(createBoxes_, std::vector<std::string>{kNoValue});
    EXPECT_EQ(LastErrorBoxCaption(), "Zorvane");
    EXPECT_EQ(f.Left(), 800);
    EXPECT_EQ(f.Top(), 160);
    EXPECT_EQ(f.Width(), 288);
    EXPECT_EQ(f.Height(), 276);
    EXPECT_EQ(f.Caption(), "Картинки");
    EXPECT_EQ(f.FCountdown, 4);
    EXPECT_EQ(f.FInterval, 4);
    EXPECT_EQ(f.ComboBox1.Count(), 0);
    EXPECT_FALSE(f.Visible());
    ASSERT_NE(f.Image1.Picture(), nullptr);  // the built-in picture
    EXPECT_EQ(f.Image1.Picture()->Width(), 768);
    EXPECT_EQ(f.Image1.Picture()->Height(), 576);
    EXPECT_EQ(Form1, &f);
    Destroy();
    EXPECT_EQ(Form1, nullptr);
}

TEST_F(StartupTest, StoredValueFormsAndBadNumbers) {
    struct Case {
        const char* interval;
        int expected;      // when it converts
        const char* box;   // when it does not
    } cases[] = {
        {" 12", 12, nullptr},  {"+12", 12, nullptr}, {"$C", 12, nullptr}, {"0xC", 12, nullptr},
        {"0", 0, nullptr},     {"-3", -3, nullptr},  {"12x", 0, "'12x' is not a valid integer value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        std::vector<SettingLine> lines = FullSettings(pictures_.Path() + "\\");
        lines[9].value = c.interval;
        WriteSettings(lines);
        TForm1& f = Build();
        if (c.box) {
            EXPECT_EQ(createBoxes_, std::vector<std::string>{c.box});
            EXPECT_EQ(f.FInterval, 4);
            EXPECT_EQ(f.ComboBox1.Count(), 0);
        } else {
            EXPECT_EQ(createBoxes_, std::vector<std::string>{});
            EXPECT_EQ(f.FInterval, c.expected);
            EXPECT_EQ(f.FCountdown, 120);
        }
        Destroy();
    }
}

TEST_F(StartupTest, FlagsOfTwoCountAsOnOnlyWhereNotZeroIsTheTest) {
    std::vector<SettingLine> lines = FullSettings(pictures_.Path() + "\\");
    for (size_t i = 5; i < lines.size(); ++i)
        if (lines[i].key != "Interval") lines[i].value = "2";
    lines[10].value = "0";  // desktop mode would hide the window; checked separately
    WriteSettings(lines);
    TForm1& f = Build();
    EXPECT_TRUE(f.Image1.Proportional());
    EXPECT_TRUE(f.Image1.Center());
    EXPECT_TRUE(f.Image1.IncrementalDisplay());
    EXPECT_FALSE(TopMost(f));
    EXPECT_EQ(f.FRestoreWallpaper, 0);
    EXPECT_EQ(f.FRealSize, 0);
    Destroy();
    lines[10].value = "2";
    WriteSettings(lines);
    EXPECT_EQ(Build().FDesktopMode, 1);
}

TEST_F(StartupTest, ExitSavesPositionAndClientSize) {
    WriteSettings(FullSettings(pictures_.Path() + "\\"));
    TForm1& f = Build();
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
    WriteSettings(FullSettings(pictures_.Path() + "\\"));
    TForm1& f = Build();
    f.SetLeft(555);
    std::string path = settings::SettingsFilePath();
    std::vector<std::uint8_t> before = ReadFileBytes(path);
    HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    Destroy();
    CloseHandle(lock);
    EXPECT_EQ(TakeErrorBoxes(), std::vector<std::string>{"Unable to write to " + path + "."});
    EXPECT_EQ(ReadFileBytes(path), before);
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
            EXPECT_FALSE(IsWindowEnabled(Form1->Handle()));
            return answer;
        });
    }
};

TEST_F(FolderChooserTest, ChoiceRebuildsTheListCaptionAndStoredFolder) {
    WriteSettings(FullSettings(pictures_.Path() + "\\"));
    TForm1& f = Build();
    TempDir other;
    other.AddFile("x.bmp", SolidBmp(2, 2, 0));
    other.AddFile("deep\\y.jpg", SolidBmp(2, 2, 0));
    Answer(other.Path());
    f.SpeedButton1Click(&f.SpeedButton1);
    EXPECT_EQ(browsed_, 1);
    EXPECT_EQ(owner_, ui::Application::Instance().Handle());
    EXPECT_EQ(offered_, pictures_.Path() + "\\");
    EXPECT_TRUE(IsWindowEnabled(f.Handle()));
    EXPECT_EQ(PictureFolder, other.Path());
    EXPECT_EQ(f.Caption(), " [2]");
    std::vector<std::string> items{f.ComboBox1[0], f.ComboBox1[1]};
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{other.Path() + "\\deep\\y.jpg", other.Path() + "\\x.bmp"}));
    settings::IniFile ini(settings::SettingsFilePath());
    EXPECT_EQ(ini.ReadString("Путь", "путь"), other.Path() + "\\");
}

TEST_F(FolderChooserTest, EmptyFolderStillStoresTheChoice) {
    WriteSettings(FullSettings(pictures_.Path() + "\\"));
    TForm1& f = Build();
    TempDir empty;
    Answer(empty.Path());
    f.SpeedButton1Click(&f.SpeedButton1);
    EXPECT_EQ(f.Caption(), " [0]");
    EXPECT_EQ(f.ComboBox1.Count(), 0);
    EXPECT_EQ(settings::IniFile(settings::SettingsFilePath()).ReadString("Путь", "путь"), empty.Path() + "\\");
}

TEST_F(FolderChooserTest, CancelChangesNothing) {
    WriteSettings(FullSettings(pictures_.Path() + "\\"));
    TForm1& f = Build();
    std::vector<std::uint8_t> before = ReadFileBytes(settings::SettingsFilePath());
    Answer(std::nullopt);
    f.SpeedButton1Click(&f.SpeedButton1);
    EXPECT_EQ(browsed_, 1);
    EXPECT_EQ(f.Caption(), "Картинки [3]");
    EXPECT_EQ(f.ComboBox1.Count(), 3);
    EXPECT_EQ(ReadFileBytes(settings::SettingsFilePath()), before);
}

TEST_F(FolderChooserTest, ButtonDoesNothingWhileAWalkIsInProgress) {
    WriteSettings(FullSettings(pictures_.Path() + "\\"));
    TForm1& f = Build();
    Answer(pictures_.Path());
    // A click that arrives while the walk dispatches messages.
    int nestedBrowses = -1;
    SendMessageW(f.Handle(), WM_NULL, 0, 0);
    struct Nested {
        static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            Form1->SpeedButton1Click(&Form1->SpeedButton1);
        }
    };
    SetTimer(nullptr, 0, 0, &Nested::Fire);
    Sleep(20);
    f.ScanFolder(pictures_.Path() + "\\");
    nestedBrowses = browsed_;
    EXPECT_EQ(nestedBrowses, 0);
    EXPECT_EQ(f.ComboBox1.Count(), 6);  // the walk's own items only, appended to the start-up list
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// A stored place off every screen is taken as it stands; the window is not pulled back.
TEST_F(StartupTest, PositionOffScreenIsAppliedUncorrected) {
    std::vector<SettingLine> lines = FullSettings(pictures_.Path() + "\\");
    lines[1].value = "-5000";
    lines[2].value = "4000";
    WriteSettings(lines);
    TForm1& f = Build();
    f.Show();
    EXPECT_EQ(f.Left(), -5000);
    EXPECT_EQ(f.Top(), 4000);
    EXPECT_EQ(SavedLeft, -5000);
    EXPECT_EQ(SavedTop, 4000);
}

}  // namespace
}  // namespace testing_support
