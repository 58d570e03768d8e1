// The first start of a copy and the start-up walk, on the real program: a folder
// without settings.ini starts without a box, at the designed place, with a hint that
// says what to do; and no timed change comes while the start-up walk runs.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "base/text.h"
#include "fixture_files.h"
#include "running_program.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing_support::TempDir;

// The mouse moved to a point of the screen through the system's input queue.
void MoveMouseTo(POINT at) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>((static_cast<long long>(at.x) * 65536 + width / 2) / width);
    in.mi.dy = static_cast<LONG>((static_cast<long long>(at.y) * 65536 + height / 2) / height);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}

// The visible tooltip of the process, or null.
HWND VisibleTooltip(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found = nullptr;
    } search{processId};
    EnumWindows(
        [](HWND window, LPARAM lp) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(lp);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s.processId || !IsWindowVisible(window) || ClassOf(window) != TOOLTIPS_CLASSW) return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class FirstStartE2e : public ::testing::Test {
protected:
    std::string SettingsPath() const { return dir_.Path() + "\\settings.ini"; }
    bool SettingsExist() const {
        return GetFileAttributesW(base::Widen(SettingsPath()).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The settings window, visible, or null.
    static HWND SettingsWindow(const RunningProgram& program) {
        for (HWND w : program.Windows(L"ZorvaneForm", true))
            if (WindowText(w) == Wide("Настройки")) return w;
        return nullptr;
    }

    TempDir dir_;
};

TEST_F(FirstStartE2e, WithoutSettingsFileTheDesignedWindowOpensWithoutABox) {
    ASSERT_FALSE(SettingsExist());
    RunningProgram program(dir_.Path());
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(main, nullptr) << "no main window shown";
    // A box of the start-up would have come before the window; none follows either.
    EXPECT_FALSE(program.WaitUntil([&] { return !program.ErrorBoxes().empty(); }, 1500))
        << base::Narrow(MessageBoxText(program.ErrorBoxes().front()));
    EXPECT_EQ(WindowText(main), Wide("Картинки"));
    const RECT r = WindowRect(main);
    EXPECT_EQ(r.left, 800);
    EXPECT_EQ(r.top, 160);
    EXPECT_EQ(r.right - r.left, 288);
    EXPECT_EQ(r.bottom - r.top, 276);

    // The folder button's hint says what to do: the mouse rests on the button.
    HWND tip = nullptr;
    POINT button{11, 11};
    ClientToScreen(main, &button);
    for (int attempt = 0; attempt < 5 && !tip; ++attempt) {
        MoveMouseTo({button.x + 1 + attempt, button.y});
        MoveMouseTo(button);
        program.WaitUntil([&] { return (tip = VisibleTooltip(program.ProcessId())) != nullptr; }, 2000);
    }
    ASSERT_NE(tip, nullptr) << "no hint shown over the folder button";
    const std::string hint = base::Narrow(ControlText(tip));
    EXPECT_EQ(hint.substr(0, hint.find('\n')), "Выбрать папку") << hint;
    EXPECT_NE(hint.find("папку с картинками"), std::string::npos) << hint;
    MoveMouseTo({r.left + 150, r.top + 150});

    // The settings window from the main window's settings button: the designed
    // options, no box; its close returns nothing stored and raises nothing.
    POINT settingsButton{43, 11};
    ClientToScreen(main, &settingsButton);
    PostMessageW(main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(43, 11));
    PostMessageW(main, WM_LBUTTONUP, 0, MAKELPARAM(43, 11));
    HWND settings = nullptr;
    ASSERT_TRUE(program.WaitUntil([&] { return (settings = SettingsWindow(program)) != nullptr; }))
        << "the settings button did not open the settings window";
    EXPECT_FALSE(program.WaitUntil([&] { return !program.ErrorBoxes().empty(); }, 1000));
    HWND restore = ChildWithText(settings, Wide("Восстановить обои после закрытия"));
    HWND proportional = ChildWithText(settings, Wide("Сохранять пропорции"));
    ASSERT_NE(restore, nullptr);
    ASSERT_NE(proportional, nullptr);
    EXPECT_TRUE(Checked(restore));
    EXPECT_FALSE(IsWindowEnabled(restore));
    EXPECT_FALSE(Checked(proportional));
    EXPECT_NE(ChildWithText(settings, L"4"), nullptr) << "the designed interval";
    PostMessageW(settings, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(program.WaitUntil([&] { return SettingsWindow(program) == nullptr; }));
    EXPECT_TRUE(program.ErrorBoxes().empty());
    EXPECT_FALSE(SettingsExist()) << "nothing is stored before the exit";

    // The exit save writes the window's place, as designed.
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit(program, main));
    EXPECT_EQ(ReadProfileString(SettingsPath(), "WindowPosition", "Left"), "800");
    EXPECT_EQ(ReadProfileString(SettingsPath(), "WindowSize", "Width"), "280");
}

// A tree large enough for the start-up walk to take seconds, and an interval of one
// second: the walk lets the ticks through, but none changes the picture. The main
// window stays hidden with its designed caption until the walk has ended, then shows
// "Картинки [n]" and keeps it: the first change is two minutes away.
TEST_F(FirstStartE2e, NoTimedChangeDuringTheStartUpWalk) {
    constexpr int kFilesPerFolder = 12;
    const std::string folder = dir_.AddDir("Фото");
    // Real pictures: a change during the walk would show one and name it in the caption.
    const std::vector<std::uint8_t> picture = SolidBmp(4, 3, RGB(30, 60, 200));
    int folders = 0;
    // The tree grows to the given number of folders of kFilesPerFolder pictures each.
    const auto growTo = [&](int wanted) {
        for (int d = folders; d < wanted; ++d) {
            const std::wstring sub = base::Widen(folder + "\\" + std::to_string(d / 100) + "\\" + std::to_string(d));
            CreateDirectoryW(base::Widen(folder + "\\" + std::to_string(d / 100)).c_str(), nullptr);
            ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
            for (int f = 0; f < kFilesPerFolder; ++f) {
                const std::wstring file = sub + L"\\p" + std::to_wstring(f) + L".bmp";
                HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
                ASSERT_NE(h, INVALID_HANDLE_VALUE);
                DWORD written = 0;
                const BOOL wrote = WriteFile(h, picture.data(), static_cast<DWORD>(picture.size()), &written, nullptr);
                CloseHandle(h);
                ASSERT_TRUE(wrote && written == picture.size());
            }
        }
        folders = wanted;
    };
    WriteSettingsFile(SettingsPath(), With(FullSettings(folder + "\\", 140, 110, 240, 180), "Interval", "1"));

    // The walk must last long enough for ticks to fall into it: on a fast machine the
    // tree grows, and the program starts again, until it does.
    constexpr DWORD kLongEnough = 1500;
    DWORD walked = 0;
    for (int attempt = 0; attempt < 4 && walked < kLongEnough; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(
            growTo(walked == 0 ? 1500 : static_cast<int>(folders * (kLongEnough * 3 / 2) / walked)));
        const int count = folders * kFilesPerFolder;
        RunningProgram program(dir_.Path());
        const std::wstring tail = Wide(" [" + std::to_string(count) + "]");
        const std::wstring counted = Wide("Картинки") + tail;
        // Every caption the main window has shown while the walk ran, and whether it
        // was shown before the count came.
        std::vector<std::wstring> captions;
        bool shownInWalk = false;
        HWND main = nullptr;
        DWORD firstSeen = 0;
        ASSERT_TRUE(program.WaitUntil(
            [&] {
                if (!main) {
                    std::vector<HWND> forms = program.Windows(L"ZorvaneForm", false);
                    if (forms.empty()) return false;
                    main = forms.back();
                    firstSeen = GetTickCount();
                }
                const std::wstring caption = WindowText(main);
                if (captions.empty() || captions.back() != caption) captions.push_back(caption);
                // The count, appended to whatever the caption holds, ends the walk.
                if (caption.size() >= tail.size() &&
                    caption.compare(caption.size() - tail.size(), tail.size(), tail) == 0)
                    return true;
                shownInWalk = shownInWalk || IsWindowVisible(main);
                return false;
            },
            120000))
            << "the walk did not end with the count: " << (captions.empty() ? "" : base::Narrow(captions.back()));
        walked = GetTickCount() - firstSeen;
        std::cout << "the start-up walk of " << count << " pictures took about " << walked << " ms\n";
        // The window is made before its caption is set: it may be seen without one first.
        for (std::size_t i = 0; i < captions.size(); ++i)
            EXPECT_TRUE(captions[i] == Wide("Картинки") || captions[i] == counted || (i == 0 && captions[i].empty()))
                << base::Narrow(captions[i]);
        EXPECT_FALSE(shownInWalk) << "a change showed the window during the walk";

        // After the walk: the window shows, and no change comes for several intervals.
        EXPECT_TRUE(program.WaitUntil([&] { return IsWindowVisible(main) != FALSE; }));
        if (walked >= kLongEnough)
            EXPECT_FALSE(program.WaitUntil([&] { return WindowText(main) != counted; }, 5000))
                << base::Narrow(WindowText(main));
        EXPECT_TRUE(program.ErrorBoxes().empty());
        ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit(program, main));
    }
    ASSERT_GE(walked, kLongEnough) << "the walk stayed too short for a tick to fall into it";
}

}  // namespace
}  // namespace e2e
