// "Все форматы изображений" on the real program: the system's codecs run in the
// program's decoding process (zorvane.exe started again in that role), a crafted file
// costs its picture one box, and the program answers afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "fixture_files.h"
#include "running_program.h"
#include "support/crafted_system_files.h"
#include "support/system_encoder.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing_support::TempDir;

// The program's folder: its settings with every format on, and a picture folder that
// holds the one file; no timed change falls due while a test runs.
void Prepare(const TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    dir.AddFile("Картинки\\" + name, bytes);
    std::vector<IniValue> file =
        With(FullSettings(dir.Path() + "\\Картинки\\", 140, 110, 240, 180), "Interval", "1000");
    file.push_back({"Extras", "AllFormats", "1"});
    WriteSettingsFile(dir.Path() + "\\settings.ini", file);
}

// The program still answers its window's messages at once.
bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0;
}

// Each crafted file: one "Bitmap image is not valid" box at each change that picks it,
// and between them a program that answers, shows its window and ends cleanly.
TEST(SystemCodecs, EachCraftedFileCostsOneBoxAndTheProgramRunsOn) {
    for (const testing_support::CraftedSystemFile& c : testing_support::kCraftedPastTheBudget) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Prepare(dir, c.name, c.bytes());
        RunningProgram program(dir.Path());
        HWND main = program.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(program.WaitUntil([&] { return WindowText(main) == Wide("Картинки [1]"); }))
            << "the file is not listed";
        std::vector<HWND> trays = program.TrayIconWindows();
        ASSERT_EQ(trays.size(), 1u);
        for (int change = 0; change < 2; ++change) {
            PostMessageW(trays.front(), kTrayCallback, kTrayIconId, WM_LBUTTONUP);
            HWND box = program.WaitForErrorBox();
            ASSERT_NE(box, nullptr) << "no box at change " << change;
            EXPECT_EQ(MessageBoxText(box), L"Bitmap image is not valid.");
            Sleep(300);
            EXPECT_EQ(program.ErrorBoxes().size(), 1u);
            DismissBox(box);
            ASSERT_TRUE(program.WaitUntil([&] { return program.ErrorBoxes().empty(); }));
            EXPECT_TRUE(program.Running());
            EXPECT_TRUE(Answers(main));
        }
        ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit(program, main));
    }
}

// A picture of the system's formats is decoded in the decoding process and shown: its
// colour reaches the screen, without a box.
TEST(SystemCodecs, APngIsShown) {
    TempDir dir;
    Prepare(
        dir, "красный.png",
        testing_support::EncodeWithSystem(GUID_ContainerFormatPng, {testing_support::SolidFrame(16, 12, 0xFFE01010)}));
    RunningProgram program(dir.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(program.WaitUntil([&] { return WindowText(main) == Wide("Картинки [1]"); }));
    std::vector<HWND> trays = program.TrayIconWindows();
    ASSERT_EQ(trays.size(), 1u);
    PostMessageW(trays.front(), kTrayCallback, kTrayIconId, WM_LBUTTONUP);
    ASSERT_TRUE(program.WaitUntil([&] { return WindowText(main) != Wide("Картинки [1]"); }));
    SIZE client = ClientSize(main);
    POINT centre{client.cx / 2, client.cy / 2};
    ClientToScreen(main, &centre);
    COLORREF seen = 0;
    EXPECT_TRUE(program.WaitUntil([&] { return NearColour(seen = ScreenPixel(centre), RGB(0xE0, 0x10, 0x10)); }))
        << "pixel at the view's centre is " << std::hex << seen;
    EXPECT_TRUE(program.ErrorBoxes().empty());
    EXPECT_TRUE(Answers(main));
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit(program, main));
}

}  // namespace
}  // namespace e2e
