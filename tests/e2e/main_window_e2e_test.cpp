// Start-up and exit of the real program: where the main window opens, what its
// caption counts, which error box a settings file gives, and what the exit writes
// back to settings.ini.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

#include "fixture_files.h"
#include "running_program.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing_support::TempDir;

// A window's outer rectangle and client size, as one comparable value.
struct Placement {
    int left, top, width, height;
    int clientWidth, clientHeight;
    bool operator==(const Placement&) const = default;
};

void PrintTo(const Placement& p, std::ostream* os) {
    *os << "at " << p.left << "," << p.top << " outer " << p.width << "x" << p.height << " client " << p.clientWidth
        << "x" << p.clientHeight;
}

Placement PlacementOf(HWND window) {
    RECT r = WindowRect(window);
    SIZE c = ClientSize(window);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top, c.cx, c.cy};
}

constexpr COLORREF kRed = RGB(200, 30, 30);
constexpr COLORREF kGreen = RGB(30, 180, 60);
constexpr COLORREF kBlue = RGB(40, 60, 200);

// Three pictures, one of them a level down, and files the walk must pass over.
void AddThreePictures(const TempDir& dir, const std::string& folder) {
    dir.AddFile(folder + "\\a.bmp", SolidBmp(8, 6, kRed));
    dir.AddFile(folder + "\\b.jpg", SolidJpeg(8, 6, kGreen));
    dir.AddFile(folder + "\\more\\c.Jpeg", SolidJpeg(8, 6, kBlue));
    dir.AddFile(folder + "\\notes.txt", std::string("not a picture"));
    dir.AddFile(folder + "\\d.gif", std::string("GIF89a"));
}

class ProgramStart : public ::testing::Test {
protected:
    std::string SettingsPath() const { return dir_.Path() + "\\settings.ini"; }
    std::string Stored(const std::string& section, const std::string& key) const {
        return ReadProfileString(SettingsPath(), section, key);
    }

    TempDir dir_;
};

TEST_F(ProgramStart, OpensAtStoredGeometryWithPictureCountAndSavesTheMovedWindowAtExit) {
    AddThreePictures(dir_, "pics");
    const std::string folder = dir_.Path() + "\\pics\\";
    WriteSettingsFile(SettingsPath(), FullSettings(folder, 123, 87, 300, 200));

    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr) << "no main window shown";
    EXPECT_TRUE(program.ErrorBoxes().empty());
    EXPECT_EQ(WindowText(main), Wide("Картинки [3]"));
    Placement opened = PlacementOf(main);
    EXPECT_EQ(opened.left, 123);
    EXPECT_EQ(opened.top, 87);
    EXPECT_EQ(opened.clientWidth, 300);
    EXPECT_EQ(opened.clientHeight, 200);

    // The user moves and resizes the window; the exit must store where it is now.
    ASSERT_TRUE(
        SetWindowPos(main, nullptr, 211, 133, opened.width + 57, opened.height + 31, SWP_NOZORDER | SWP_NOACTIVATE));
    Placement moved = PlacementOf(main);
    ASSERT_EQ(moved.left, 211);
    ASSERT_EQ(moved.top, 133);
    ASSERT_EQ(moved.clientWidth, 357);
    ASSERT_EQ(moved.clientHeight, 231);

    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit(program, main));
    EXPECT_EQ(Stored("WindowPosition", "Left"), "211");
    EXPECT_EQ(Stored("WindowPosition", "Top"), "133");
    EXPECT_EQ(Stored("WindowSize", "Width"), "357");
    EXPECT_EQ(Stored("WindowSize", "Height"), "231");
    // The exit writes the geometry only.
    EXPECT_EQ(Stored("Путь", "путь"), folder);
    EXPECT_EQ(Stored("Image", "Interval"), "30");
    EXPECT_EQ(Stored("Image", "Proportional"), "0");
}

// A settings file that is there but empty is no first start (that is a folder without
// the file, first_start_e2e_test.cpp): its missing values raise the conversion error.
TEST_F(ProgramStart, AnEmptySettingsFileShowsTheConversionErrorThenTheDesignedWindow) {
    WriteSettingsFile(SettingsPath(), {});
    RunningProgram program(dir_.Path());
    HWND box = program.WaitForErrorBox();
    ASSERT_NE(box, nullptr) << "no error box captioned Zorvane";
    EXPECT_EQ(MessageBoxText(box), L"'' is not a valid integer value.");
    BoxControls controls = ControlsOf(box);
    EXPECT_EQ(controls.buttons, 1) << "the box has one button, OK";
    EXPECT_TRUE(controls.icon) << "the box shows an icon";
    BoxIcon icon = BoxIcon::None;
    EXPECT_TRUE(program.WaitUntil([&] { return (icon = IconOf(box)) == BoxIcon::Error; }))
        << "the box shows " << NameOf(icon);
    // Creation waits for the box: the main window is not shown yet.
    EXPECT_TRUE(program.Windows(L"ZorvaneForm", true).empty());
    // The box is modal to the whole program: every window of it is disabled meanwhile.
    std::vector<HWND> programWindows = program.Windows(L"ZorvaneForm", false);
    ASSERT_FALSE(programWindows.empty()) << "the main window is not built yet";
    for (HWND w : program.Windows(L"ZorvaneApplication", false)) programWindows.push_back(w);
    for (HWND w : program.Windows(L"ZorvaneUtility", false)) programWindows.push_back(w);
    for (HWND w : programWindows) EXPECT_FALSE(IsWindowEnabled(w)) << ClassOf(w);
    DismissBox(box);

    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr) << "no main window after the box was dismissed";
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_TRUE(program.ErrorBoxes().empty()) << "a second box followed the first";
    EXPECT_EQ(WindowText(main), Wide("Картинки"));
    Placement opened = PlacementOf(main);
    EXPECT_EQ(opened.left, 800);
    EXPECT_EQ(opened.top, 160);
    EXPECT_EQ(opened.width, 288);
    EXPECT_EQ(opened.height, 276);

    // The exit save creates the file with the window's geometry.
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit(program, main));
    EXPECT_EQ(Stored("WindowPosition", "Left"), "800");
    EXPECT_EQ(Stored("WindowPosition", "Top"), "160");
    EXPECT_EQ(Stored("WindowSize", "Width"), std::to_string(opened.clientWidth));
    EXPECT_EQ(Stored("WindowSize", "Height"), std::to_string(opened.clientHeight));
    EXPECT_EQ(Stored("Image", "Interval"), "");
}

TEST_F(ProgramStart, CyrillicFolderTreeIsWalkedWithHiddenFilesAndFoldersNamedLikePictures) {
    const std::string root = "Картинки отпуска";
    dir_.AddFile(root + "\\закат.jpg", SolidJpeg(4, 4, kRed));
    dir_.AddFile(root + "\\Море\\волна.bmp", SolidBmp(4, 4, kGreen));
    dir_.AddFile(root + "\\Море\\Скалы.JPG", SolidJpeg(4, 4, kBlue));
    dir_.AddFile(root + "\\фото.jpg\\берег.BMP", SolidBmp(4, 4, kBlue));  // the folder is walked, not listed
    std::string hidden = dir_.AddFile(root + "\\Море\\скрытая.jpeg", SolidJpeg(4, 4, kRed));
    SetFileAttributesW(Wide(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    dir_.AddFile(root + "\\список.txt", std::string("нет"));
    dir_.AddFile(root + "\\эскиз.jpe", std::string("нет"));
    WriteSettingsFile(SettingsPath(), FullSettings(dir_.Path() + "\\" + root + "\\", 100, 100, 280, 245));

    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(program.ErrorBoxes().empty());
    EXPECT_EQ(WindowText(main), Wide("Картинки [5]"));
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit(program, main));
}

// Names outside the code page: every picture is counted, each change shows one by
// its real name, and no box ever says a file cannot be opened.
TEST_F(ProgramStart, NamesOutsideTheCodePageAreListedAndShownWithoutABox) {
    const std::string root = "mixed";
    dir_.AddFile(root + "\\ok.jpg", SolidJpeg(4, 4, kRed));
    dir_.AddFile(root + "\\café.jpg", SolidJpeg(4, 4, kGreen));
    dir_.AddFile(root + "\\日本\\写真.jpg", SolidJpeg(4, 4, kBlue));
    dir_.AddFile(root + "\\Café\\x.jpg", SolidJpeg(4, 4, kRed));
    const std::string folder = dir_.Path() + "\\" + root + "\\";
    WriteSettingsFile(SettingsPath(), FullSettings(folder, 100, 100, 280, 245));

    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(main), Wide("Картинки [4]"));
    std::vector<HWND> trays = program.TrayIconWindows();
    ASSERT_EQ(trays.size(), 1u);
    // Changes at once, as the tray icon's click makes them.
    for (int i = 0; i < 8; ++i) {
        PostMessageW(trays.front(), kTrayCallback, kTrayIconId, WM_LBUTTONUP);
        EXPECT_TRUE(program.WaitUntil([&] { return WindowText(main).rfind(Wide(" [4] " + folder), 0) == 0; }));
        EXPECT_TRUE(program.ErrorBoxes().empty());
    }
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit(program, main));
}

// Settings files that are not what the program wrote: which box shows, where the
// window opens and whether the picture count reaches the caption.
struct SettingsCase {
    const char* name;
    std::function<std::vector<IniValue>(std::vector<IniValue>)> edit;
    std::optional<std::wstring> box;  // the error box's text; none: no box
    bool storedGeometry;              // else the designed 800,160, 288 x 276
    std::string caption;              // Windows-1251
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

constexpr int kLeft = 150, kTop = 120, kClientWidth = 320, kClientHeight = 210;

class BrokenSettings : public ProgramStart, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(BrokenSettings, StartUpAppliesWhatWasReadBeforeTheFailingKey) {
    const SettingsCase& c = GetParam();
    AddThreePictures(dir_, "pics");
    WriteSettingsFile(SettingsPath(),
                      c.edit(FullSettings(dir_.Path() + "\\pics\\", kLeft, kTop, kClientWidth, kClientHeight)));

    RunningProgram program(dir_.Path());
    if (c.box) {
        HWND box = program.WaitForErrorBox();
        ASSERT_NE(box, nullptr) << "no error box";
        EXPECT_EQ(MessageBoxText(box), *c.box);
        DismissBox(box);
    }
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(program.ErrorBoxes().empty());
    EXPECT_EQ(WindowText(main), Wide(c.caption));
    Placement opened = PlacementOf(main);
    if (c.storedGeometry) {
        EXPECT_EQ(opened.left, kLeft);
        EXPECT_EQ(opened.top, kTop);
        EXPECT_EQ(opened.clientWidth, kClientWidth);
        EXPECT_EQ(opened.clientHeight, kClientHeight);
    } else {
        EXPECT_EQ(opened, (Placement{800, 160, 288, 276, opened.clientWidth, opened.clientHeight}));
    }
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit(program, main));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSettings,
    ::testing::Values(SettingsCase{"LeftNotANumber", [](auto v) { return With(v, "Left", "12x"); },
                                   L"'12x' is not a valid integer value.", false, "Картинки"},
                      SettingsCase{"NoProportional", [](auto v) { return Without(v, "Proportional"); },
                                   L"'' is not a valid integer value.", true, "Картинки"},
                      SettingsCase{"NoRestore", [](auto v) { return Without(v, "restore"); },
                                   L"'' is not a valid integer value.", true, "Картинки"},
                      SettingsCase{"NumbersWithBlanksSignsAndHex",
                                   [](auto v) {
                                       v = With(v, "Left", "$96");  // 150
                                       v = With(v, "Top", " +120");
                                       v = With(v, "Width", "0x140");  // 320
                                       return With(v, "Height", "210");
                                   },
                                   std::nullopt, true, "Картинки [3]"},
                      SettingsCase{"FolderGone", [](auto v) { return With(v, "путь", "C:\\нет такой папки\\"); },
                                   std::nullopt, true, "Картинки [0]"}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// What the launcher asks for: maximized opens the tool window maximized with its
// border; minimized shows only the application's minimized taskbar entry until a
// restore.
TEST_F(ProgramStart, LauncherShowCommandsAreHonoured) {
    AddThreePictures(dir_, "pics");
    WriteSettingsFile(SettingsPath(), FullSettings(dir_.Path() + "\\pics\\", 123, 87, 300, 200));
    {
        RunningProgram program(dir_.Path(), SW_SHOWMAXIMIZED);
        HWND main = program.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(program.WaitUntil([&] { return IsZoomed(main) != FALSE; }));
        EXPECT_NE(GetWindowLongW(main, GWL_STYLE) & WS_CAPTION, 0);
        EXPECT_NE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
        CloseAndExpectCleanExit(program, main);
    }
    {
        RunningProgram program(dir_.Path(), SW_SHOWMINNOACTIVE);
        std::vector<HWND> entry;
        ASSERT_TRUE(program.WaitUntil([&] {
            entry = program.Windows(L"ZorvaneApplication", true);
            return !entry.empty() && IsIconic(entry[0]);
        })) << "no minimized taskbar entry";
        EXPECT_EQ(WindowText(entry[0]), L"Zorvane");
        Sleep(300);
        EXPECT_TRUE(program.Windows(L"ZorvaneForm", true).empty());
        PostMessageW(entry[0], WM_SYSCOMMAND, SC_RESTORE, 0);
        HWND main = program.WaitForMainWindow();
        ASSERT_NE(main, nullptr) << "restore did not show the main window";
        CloseAndExpectCleanExit(program, main);
    }
}

}  // namespace
}  // namespace e2e
