// A hostile JPEG on the real program, with "Сглаживание" on and off: a progressive
// file of 16,000 × 16,000 pixels whose 100 scans hold no data (1,096 bytes) is refused
// by the count of its scans before libjpeg takes the memory of their coefficients,
// whether the file is read whole (smoothing off) or pulled through the decoder's
// buffer (smoothing on). The box says so, and the program runs on.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/text.h"
#include "fixture_files.h"
#include "running_program.h"
#include "support/test_support.h"

std::vector<std::uint8_t> Crafted_hang4_jpeg_arith_progressive_16000x16000_100_empty_scans();

namespace e2e {
namespace {

using testing_support::TempDir;

// libjpeg keeps the coefficients of a progressive file whole: for this file's one
// component of 16,000² that is 2,000² blocks of 128 bytes, 512,000,000 bytes. A
// process that never took them stays far below.
constexpr SIZE_T kCoefficientBytes = SIZE_T{2000} * 2000 * 128;

SIZE_T PeakWorkingSet(DWORD processId) {
    const base::KernelObject process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!process || !GetProcessMemoryInfo(process.Get(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
}

class HostileJpeg : public ::testing::TestWithParam<bool> {};

TEST_P(HostileJpeg, IsRefusedBeforeItsCoefficientsAreTakenAndTheProgramRunsOn) {
    const bool smoothing = GetParam();
    TempDir dir;
    const std::string folder = dir.Path() + "\\Фото\\";
    const std::string path =
        dir.AddFile("Фото\\hang4.jpg", Crafted_hang4_jpeg_arith_progressive_16000x16000_100_empty_scans());
    // No timed change while the test runs: only the tray icon's click changes the picture.
    std::vector<IniValue> settings = With(FullSettings(folder, 140, 110, 320, 240), "Interval", "1000");
    settings.push_back({"Extras", "Smoothing", smoothing ? "1" : "0"});
    WriteSettingsFile(dir.Path() + "\\settings.ini", settings);

    RunningProgram program(dir.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(program.ErrorBoxes().empty());
    ASSERT_TRUE(program.WaitUntil([&] { return WindowText(main) == Wide("Картинки [1]"); }))
        << base::Narrow(WindowText(main));
    std::vector<HWND> tray = program.TrayIconWindows();
    ASSERT_EQ(tray.size(), 1u);

    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        PostMessageW(tray.front(), kTrayCallback, kTrayIconId, WM_LBUTTONUP);
        HWND box = program.WaitForErrorBox();
        ASSERT_NE(box, nullptr) << "no box for the refused picture";
        EXPECT_EQ(MessageBoxText(box), L"JPEG error #1000.");
        EXPECT_LT(PeakWorkingSet(program.ProcessId()), kCoefficientBytes / 2)
            << "the memory of the scans' coefficients was taken";
        DismissBox(box);
        ASSERT_TRUE(program.WaitUntil([&] { return program.ErrorBoxes().empty(); }));
        EXPECT_TRUE(program.Running());
        // The window answers, and names the picture.
        DWORD_PTR result = 0;
        EXPECT_NE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kWaitTimeoutMs, &result), 0);
        const std::wstring caption = WindowText(main);
        EXPECT_NE(caption.find(L"hang4.jpg"), std::wstring::npos) << base::Narrow(caption);
    }
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit(program, main));
}

INSTANTIATE_TEST_SUITE_P(Smoothing, HostileJpeg, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SmoothingOn" : "SmoothingOff");
                         });

}  // namespace
}  // namespace e2e
