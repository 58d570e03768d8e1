// The exclusion file and the picture paths on the real program: a file another
// program holds at the start loses nothing, a picture excluded in one spelling of
// its folder stays out in the other, and a picture gone from a watched folder leaves
// without a box.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/text.h"
#include "fixture_files.h"
#include "running_program.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing_support::TempDir;

// The tray menu's items from the top.
using Item = TrayMenuItem;

class PathsE2e : public ::testing::Test {
protected:
    std::string SettingsPath() const { return dir_.Path() + "\\settings.ini"; }
    std::string ExclusionPath() const { return dir_.Path() + "\\excluded.txt"; }
    // The picture folder, without a final separator.
    std::string Folder() const { return dir_.Path() + "\\Фото"; }
    void AddPictures(const std::vector<std::string>& names) const {
        for (const std::string& name : names) dir_.AddFile("Фото\\" + name, SolidBmp(16, 12, RGB(30, 60, 200)));
    }
    // settings.ini naming the folder as given; no change falls due while a test runs.
    void WriteSettings(const std::string& folder, const std::vector<IniValue>& extra = {}) const {
        std::vector<IniValue> file = With(FullSettings(folder, 140, 110, 240, 180), "Interval", "1000");
        file.insert(file.end(), extra.begin(), extra.end());
        WriteSettingsFile(SettingsPath(), file);
    }
    std::string ExclusionText() const {
        const std::vector<std::uint8_t> bytes = testing_support::ReadFileBytes(ExclusionPath());
        return std::string(bytes.begin(), bytes.end());
    }

    static void Choose(const RunningProgram& program, Item item) { ChooseFromTrayMenu(program, item); }
    static std::wstring NewCaption(const RunningProgram& program, HWND main, const std::wstring& old) {
        program.WaitUntil([&] { return WindowText(main) != old; });
        return WindowText(main);
    }
    // The picture a caption " [n] path" names, in UTF-8.
    static std::string Shown(const std::wstring& caption) {
        const std::size_t at = caption.find(L"] ");
        return at == std::wstring::npos ? std::string() : base::Narrow(caption.substr(at + 2));
    }
    static void Exit(RunningProgram& program, HWND main) { CloseAndExpectCleanExit(program, main); }

    TempDir dir_;
};

// Held without sharing while the program starts (longer than its wait), the file is
// not taken for empty: an exclusion while it is held changes nothing and says so, and
// once it is free the exclusion joins both earlier lines.
TEST_F(PathsE2e, AnExclusionFileHeldAtTheStartLosesNothing) {
    AddPictures({"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"});
    // No repeats: three picks meet a picture besides a.bmp and b.bmp.
    WriteSettings(Folder() + "\\", {{"Extras", "NoRepeats", "1"}});
    const std::string item = Folder() + "\\\\";  // the walk's spelling of the stored folder
    const std::string before = item + "a.bmp\r\n" + item + "b.bmp\r\n";
    dir_.AddFile("excluded.txt", before);
    base::FileHandle held(CreateFileW(base::Widen(ExclusionPath()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    const DWORD start = GetTickCount();

    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    // Unknown, so nothing is left out yet.
    EXPECT_EQ(WindowText(main), Wide("Картинки [5]"));
    // A picture other than a.bmp and b.bmp, so that its exclusion adds a line.
    std::wstring caption = WindowText(main);
    std::string shown;
    for (int i = 0; i < 3 && (shown.empty() || shown == item + "a.bmp" || shown == item + "b.bmp"); ++i) {
        Choose(program, Item::Next);
        caption = NewCaption(program, main, caption);
        shown = Shown(caption);
    }
    ASSERT_NE(shown, item + "a.bmp");
    ASSERT_NE(shown, item + "b.bmp");

    Choose(program, Item::Exclude);
    HWND box = program.WaitForErrorBox();
    ASSERT_NE(box, nullptr) << "an exclusion while the file is held says nothing";
    // The application's box ends the message with a full stop.
    EXPECT_EQ(MessageBoxText(box).rfind(Wide("Cannot open file " + ExclusionPath()), 0), 0u)
        << base::Narrow(MessageBoxText(box));
    DismissBox(box);
    EXPECT_TRUE(program.WaitUntil([&] { return program.ErrorBoxes().empty(); }));
    EXPECT_EQ(WindowText(main), caption) << "a failed exclusion changed the list";

    // Let go 5 s after the start, as the other program would.
    const DWORD spent = GetTickCount() - start;
    if (spent < 5000) Sleep(5000 - spent);
    held.Reset();
    EXPECT_EQ(ExclusionText(), before);

    Choose(program, Item::Exclude);
    EXPECT_TRUE(program.WaitUntil([&] { return ExclusionText() == before + shown + "\r\n"; })) << ExclusionText();
    // The earlier two leave the list as well: two pictures are left.
    const std::wstring twoLeft = Wide(" [2] ");
    EXPECT_TRUE(program.WaitUntil([&] { return WindowText(main).rfind(twoLeft, 0) == 0; }))
        << base::Narrow(WindowText(main));
    EXPECT_TRUE(program.ErrorBoxes().empty());
    Exit(program, main);

    RunningProgram again(dir_.Path());
    main = again.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(main), Wide("Картинки [2]"));
    Exit(again, main);
}

// The folder stored with its final "\" (the walk lists "X\\a.bmp") and without it (as
// a run that chose the folder lists "X\a.bmp"): an exclusion made in one spelling
// holds in the other, and a line written by hand in the single spelling is honoured.
TEST_F(PathsE2e, AnExclusionHoldsInEitherSpellingOfTheFolder) {
    AddPictures({"a.bmp", "b.bmp", "c.bmp", "d.bmp"});
    WriteSettings(Folder() + "\\");
    std::string excluded;
    {
        RunningProgram program(dir_.Path());
        HWND main = program.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        const std::wstring start = WindowText(main);
        Choose(program, Item::Next);
        excluded = Shown(NewCaption(program, main, start));
        ASSERT_EQ(excluded.rfind(Folder() + "\\\\", 0), 0u) << excluded;
        Choose(program, Item::Exclude);
        const std::wstring threeLeft = Wide(" [3] ");
        EXPECT_TRUE(program.WaitUntil([&] { return WindowText(main).rfind(threeLeft, 0) == 0; }));
        Exit(program, main);
    }
    ASSERT_EQ(ExclusionText(), excluded + "\r\n");
    const std::string name = excluded.substr(excluded.rfind('\\') + 1);

    // The other spelling: the same three, never the excluded one (no repeats: three
    // picks show all three).
    WriteSettings(Folder(), {{"Extras", "NoRepeats", "1"}});
    {
        RunningProgram program(dir_.Path());
        HWND main = program.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(WindowText(main), Wide("Картинки [3]"));
        std::wstring caption = WindowText(main);
        std::set<std::string> shown;
        for (int i = 0; i < 3; ++i) {
            Choose(program, Item::Next);
            caption = NewCaption(program, main, caption);
            shown.insert(Shown(caption));
        }
        EXPECT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown.count(Folder() + "\\" + name), 0u) << "the excluded picture came back";
        EXPECT_TRUE(program.ErrorBoxes().empty());
        Exit(program, main);
    }

    // A line written by hand in the chooser's spelling, the folder stored with its "\".
    const std::string other = name == "a.bmp" ? "b.bmp" : "a.bmp";
    dir_.AddFile("excluded.txt", excluded + "\r\n" + Folder() + "\\" + other + "\r\n");
    WriteSettings(Folder() + "\\");
    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(WindowText(main), Wide("Картинки [2]"));
    Exit(program, main);
}

// With the watch on, a picture whose file has gone without the watch hearing of it
// (this Wine reports the changes inside a renamed folder under its old path) leaves
// the list at its pick, without a box, and the next one is shown.
TEST_F(PathsE2e, APictureGoneFromAWatchedFolderLeavesWithoutABox) {
    dir_.AddFile("Фото\\Поездка\\a.bmp", SolidBmp(16, 12, RGB(30, 60, 200)));
    dir_.AddFile("Фото\\Поездка\\b.bmp", SolidBmp(16, 12, RGB(30, 60, 200)));
    // No repeats: two picks meet both pictures.
    WriteSettings(Folder() + "\\", {{"Extras", "WatchFolder", "1"}, {"Extras", "NoRepeats", "1"}});
    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(WindowText(main), Wide("Картинки [2]"));

    const std::string renamed = Folder() + "\\Поездка 2025";
    ASSERT_TRUE(MoveFileW(base::Widen(Folder() + "\\Поездка").c_str(), base::Widen(renamed).c_str()));
    Sleep(1500);  // the watch's batches
    ASSERT_TRUE(DeleteFileW(base::Widen(renamed + "\\a.bmp").c_str()));
    Sleep(1500);
    std::wstring caption = WindowText(main);
    for (int i = 0; i < 4; ++i) {
        Choose(program, Item::Next);
        // The same picture again leaves the caption as it was.
        program.WaitUntil([&] { return WindowText(main) != caption || !program.ErrorBoxes().empty(); }, 2000);
        ASSERT_TRUE(program.ErrorBoxes().empty()) << "a box: " << base::Narrow(MessageBoxText(program.ErrorBoxes()[0]));
        caption = WindowText(main);
        EXPECT_EQ(Shown(caption).substr(Shown(caption).rfind('\\') + 1), "b.bmp") << base::Narrow(caption);
    }
    EXPECT_EQ(caption.rfind(Wide(" [1] "), 0), 0u) << base::Narrow(caption);
    Exit(program, main);
}

}  // namespace
}  // namespace e2e
