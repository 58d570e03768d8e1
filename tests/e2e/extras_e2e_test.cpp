// The options of the behaviour window that answer the outside world, on the real
// program: the watched folder's count in the caption while files come and go, and
// the hotkeys from the keyboard.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/text.h"
#include "fixture_files.h"
#include "running_program.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing_support::TempDir;

class ExtrasE2e : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) dir_.AddFile(std::string("Фото\\") + name, Picture());
        // No change falls due while a test runs; no repeats, so that two changes in one
        // second show two pictures.
        std::vector<IniValue> file = With(FullSettings(Folder(), 140, 110, 240, 180), "Interval", "1000");
        file.push_back({"Extras", "NoRepeats", "1"});
        file.push_back({"Extras", "WatchFolder", "1"});
        file.push_back({"Extras", "Hotkeys", "1"});
        WriteSettingsFile(dir_.Path() + "\\settings.ini", file);
    }
    std::string Folder() const { return dir_.Path() + "\\Фото\\"; }
    static std::vector<std::uint8_t> Picture() { return SolidBmp(16, 12, RGB(30, 60, 200)); }
    static bool Move(const std::string& from, const std::string& to) {
        return MoveFileW(base::Widen(from).c_str(), base::Widen(to).c_str()) != FALSE;
    }
    static bool CombinationFree(UINT key) {
        if (!RegisterHotKey(nullptr, 0xE2E, MOD_CONTROL | MOD_ALT, key)) return false;
        UnregisterHotKey(nullptr, 0xE2E);
        return true;
    }
    TempDir dir_;
};

TEST_F(ExtrasE2e, TheCaptionCountsTheWatchedFolderAndTheKeysWork) {
    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    auto captionBecomes = [&](const std::string& caption) {
        EXPECT_TRUE(program.WaitUntil([&] { return WindowText(main) == Wide(caption); }, 60000))
            << base::Narrow(WindowText(main)) << " instead of " << caption;
    };
    captionBecomes("Картинки [3]");

    dir_.AddFile("Фото\\d.bmp", Picture());
    captionBecomes("Картинки [4]");
    TempDir elsewhere;
    elsewhere.AddFile("Поездка\\e.bmp", Picture());
    elsewhere.AddFile("Поездка\\День 2\\f.jpg", "x");
    ASSERT_TRUE(Move(elsewhere.Path() + "\\Поездка", Folder() + "Поездка"));
    captionBecomes("Картинки [6]");
    ASSERT_TRUE(Move(Folder() + "a.bmp", Folder() + "a.txt"));
    captionBecomes("Картинки [5]");
    testing_support::RemoveTree(Folder() + "Поездка");
    ASSERT_TRUE(DeleteFileW(base::Widen(Folder() + "d.bmp").c_str()));
    captionBecomes("Картинки [2]");

    // The keys, pressed on the keyboard while another program has the focus.
    EXPECT_FALSE(CombinationFree(VK_RIGHT));
    ASSERT_TRUE(testing_support::PressWithCtrlAlt(VK_RIGHT));
    ASSERT_TRUE(program.WaitUntil([&] { return WindowText(main).rfind(Wide(" [2] " + Folder()), 0) == 0; }))
        << base::Narrow(WindowText(main));
    const std::wstring first = WindowText(main);
    ASSERT_TRUE(testing_support::PressWithCtrlAlt(VK_RIGHT));
    ASSERT_TRUE(program.WaitUntil([&] { return WindowText(main) != first; }));
    ASSERT_TRUE(testing_support::PressWithCtrlAlt(VK_LEFT));
    EXPECT_TRUE(program.WaitUntil([&] { return WindowText(main) == first; }));
    EXPECT_TRUE(program.ErrorBoxes().empty());

    // Closed, the program lets every combination go.
    PostMessageW(main, WM_CLOSE, 0, 0);
    DWORD code = 12345;
    ASSERT_TRUE(program.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
    for (UINT key : {VK_RIGHT, VK_LEFT, VK_PAUSE}) EXPECT_TRUE(CombinationFree(key)) << key;
}

}  // namespace
}  // namespace e2e
