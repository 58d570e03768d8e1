// One program per settings file, on the real program: a second start with the same
// settings.ini hands its request to the running program and ends without touching
// anything; a copy in another folder, with its own settings.ini, runs beside it. The
// lock is the user's own: a name somebody else took first keeps nobody from starting,
// and a running program that does not answer is named in a box, not left in silence.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "desktop_values.h"
#include "fixture_files.h"
#include "running_program.h"
#include "base/text.h"
#include "support/strangers.h"
#include "support/test_support.h"

namespace e2e {
namespace {

using testing_support::DesktopGuard;
using testing_support::NamedMutexExists;
using testing_support::ProcessClosedToOthers;
using testing_support::ReadFileBytes;
using testing_support::SquattedMutex;
using testing_support::TempDir;

// A second start that finds nobody to take its request gives up after ten seconds;
// one whose request was taken ends long before.
constexpr DWORD kAnsweredWithinMs = 5000;

constexpr COLORREF kPictureColour = RGB(230, 120, 20);

// The names a squatter who knows how the program names its lock would take, made
// here from that rule and not from the program's code: the settings file's full path
// in capitals (a path with no "." steps, short names or prefix, as the tests' folders
// are), 64-bit FNV-1a over its UTF-16 units low byte first, in 16 hexadecimal digits.
std::wstring SettingsKey(const std::string& settingsPath) {
    std::wstring path = base::Widen(settingsPath);
    CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t unit : path)
        for (unsigned byte : {static_cast<unsigned>(unit) & 0xFFu, (static_cast<unsigned>(unit) >> 8) & 0xFFu}) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    wchar_t text[17];
    swprintf(text, 17, L"%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The user this test runs as (and the program it starts), as SID text.
std::wstring UserSid() {
    base::KernelObject token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return {};
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> user(size);
    LPWSTR text = nullptr;
    if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, user.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
        return {};
    const base::LocalMemory owner(text);
    return text;
}

// "Local\Zorvane-<SID>-<key>", then "-1", "-2", ... for the names after the first;
// `alternative` -1 is the name the lock had before it was the user's own.
std::wstring LockName(const std::string& settingsPath, int alternative) {
    if (alternative < 0) return L"Local\\Zorvane-" + SettingsKey(settingsPath);
    std::wstring name = L"Local\\Zorvane-" + UserSid() + L"-" + SettingsKey(settingsPath);
    if (alternative > 0) name += L"-" + std::to_wstring(alternative);
    return name;
}

// Every thread of a process held still while the object lives: the program hangs.
class Frozen {
public:
    explicit Frozen(DWORD processId) {
        base::KernelObject snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
        if (!snapshot || snapshot.Get() == INVALID_HANDLE_VALUE) return;
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry)) {
            if (entry.th32OwnerProcessID != processId) continue;
            base::KernelObject thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
            if (thread && SuspendThread(thread.Get()) != static_cast<DWORD>(-1)) threads_.push_back(std::move(thread));
        }
    }
    ~Frozen() {
        for (base::KernelObject& thread : threads_) ResumeThread(thread.Get());
    }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;
    bool Holding() const { return !threads_.empty(); }

private:
    std::vector<base::KernelObject> threads_;
};

// A window of the program's request class and the settings file's name, as a
// program of another account could make in the session, that takes every request
// (and so would end a start that handed it one in silence). On a thread of its own;
// this test process is closed to readers meanwhile, as another account's process is.
class StrangersRequestWindow {
public:
    explicit StrangersRequestWindow(const std::wstring& key)
        : thread_([this, key] {
              WNDCLASSEXW wc{};
              wc.cbSize = sizeof wc;
              wc.hInstance = GetModuleHandleW(nullptr);
              wc.lpszClassName = L"ZorvaneSettingsFileOwner";
              wc.lpfnWndProc = &StrangersRequestWindow::Proc;
              RegisterClassExW(&wc);
              HWND window = CreateWindowExW(0, wc.lpszClassName, key.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                            wc.hInstance, nullptr);
              ready_ = window ? 1 : -1;
              MSG msg;
              while (!end_) {
                  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
                  MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
              }
              if (window) DestroyWindow(window);
          }) {
        while (ready_ == 0) Sleep(10);
    }
    ~StrangersRequestWindow() {
        end_ = true;
        thread_.join();
    }
    StrangersRequestWindow(const StrangersRequestWindow&) = delete;
    StrangersRequestWindow& operator=(const StrangersRequestWindow&) = delete;
    bool Made() const { return ready_ == 1; }
    // Requests it took.
    static int Taken() { return taken_; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_APP + 1) {
            ++taken_;
            return 1;
        }
        return DefWindowProcW(window, msg, wp, lp);
    }
    static inline std::atomic<int> taken_{0};
    std::atomic<int> ready_{0};
    std::atomic<bool> end_{false};
    std::thread thread_;
};

// The middle of the desktop, away from the main window's stored place.
POINT DesktopCentre() { return {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2}; }

class OneProgramPerSettingsFile : public ::testing::Test {
protected:
    // One picture, so the change a request makes is known.
    void SetUp() override {
        folder_ = dir_.Path() + "\\Картинки\\";
        dir_.AddFile("Картинки\\закат.jpg", SolidJpeg(48, 36, kPictureColour));
        // The walk gets the stored folder plus "\": the item carries a doubled separator.
        pictureCaption_ = Wide(" [1] " + folder_ + "\\закат.jpg");
        WriteSettings({});
    }

    std::string SettingsPath() const { return dir_.Path() + "\\settings.ini"; }

    // The full settings with the given values replaced.
    void WriteSettings(std::initializer_list<std::pair<const char*, const char*>> changes) {
        std::vector<IniValue> values = FullSettings(folder_, 140, 110, 240, 180);
        for (const auto& [key, value] : changes) values = With(values, key, value);
        WriteSettingsFile(SettingsPath(), values);
    }

    // A settings file no start can read without a box: a start that read it would
    // stay open with "'влево' is not a valid integer value." on the screen.
    void SpoilSettings() { WriteSettings({{"Left", "влево"}}); }

    // Starts the program in the folder again, as a second double-click on it would,
    // and expects that start to end at once, with 0, having changed nothing in the
    // settings file.
    void ExpectSecondStartEndsAtOnce() {
        const std::vector<std::uint8_t> before = ReadFileBytes(SettingsPath());
        RunningProgram second(dir_.Path(), -1, ProgramCopy::Existing);
        DWORD code = 12345;
        ASSERT_TRUE(second.WaitForExit(&code, kAnsweredWithinMs)) << "the second start is still running";
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(ReadFileBytes(SettingsPath()), before) << "the second start changed settings.ini";
    }

    TempDir dir_;
    std::string folder_;
    std::wstring pictureCaption_;
};

// Window mode: the running program comes forward, as the tray icon's double-click
// brings it, whether it was minimized through its taskbar entry or merely behind the
// window of another program. There is still one main window and one tray icon.
TEST_F(OneProgramPerSettingsFile, SecondStartBringsTheRunningProgramForwardAndEndsTouchingNothing) {
    struct Case {
        const char* name;
        bool minimize;
    } cases[] = {{"minimized", true}, {"behind another window", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings({});
        RunningProgram first(dir_.Path());
        HWND main = first.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        SpoilSettings();

        // The other program's window: the settings of a copy in another folder are
        // of no concern, it only has to take the front.
        TempDir otherDir;
        std::unique_ptr<RunningProgram> other;
        if (c.minimize) {
            std::vector<HWND> entry = first.Windows(L"ZorvaneApplication", false);
            ASSERT_EQ(entry.size(), 1u);
            PostMessageW(entry.front(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
            ASSERT_TRUE(first.WaitUntil([&] { return !IsWindowVisible(main); })) << "the minimize left the window";
        } else {
            WriteSettingsFile(otherDir.Path() + "\\settings.ini", FullSettings(folder_, 300, 300, 240, 180));
            other = std::make_unique<RunningProgram>(otherDir.Path());
            HWND otherMain = other->WaitForMainWindow();
            ASSERT_NE(otherMain, nullptr);
            SetForegroundWindow(otherMain);
            ASSERT_TRUE(other->WaitUntil([&] { return GetForegroundWindow() == otherMain; }))
                << "the other program's window did not come to the front";
        }

        ExpectSecondStartEndsAtOnce();
        EXPECT_TRUE(first.WaitUntil([&] { return IsWindowVisible(main) && GetForegroundWindow() == main; }))
            << "the running program did not come forward; front window " << GetForegroundWindow();
        EXPECT_EQ(first.Windows(L"ZorvaneForm", true).size(), 1u);
        EXPECT_EQ(first.TrayIconWindows().size(), 1u);
        EXPECT_TRUE(first.ErrorBoxes().empty());
        CloseAndExpectCleanExit(first, main);
        if (other) CloseAndExpectCleanExit(*other, other->WaitForMainWindow());
    }
}

// Desktop mode: the request shows the next picture, which becomes the wallpaper; the
// main window stays hidden as after any change there.
TEST_F(OneProgramPerSettingsFile, InDesktopModeSecondStartShowsTheNextPicture) {
    DesktopGuard guard;
    WriteSettings({{"desktop", "1"}, {"restore", "0"}});
    RunningProgram first(dir_.Path());
    HWND main = first.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(WindowText(main), pictureCaption_);
    SpoilSettings();

    ExpectSecondStartEndsAtOnce();
    ASSERT_TRUE(first.WaitUntil([&] { return WindowText(main) == pictureCaption_; }))
        << "no change; caption " << testing::PrintToString(WindowText(main));
    EXPECT_TRUE(first.WaitUntil([&] { return !IsWindowVisible(main); }));
    EXPECT_TRUE(first.WaitUntil([&] { return NearColour(ScreenPixel(DesktopCentre()), kPictureColour); }))
        << "the desktop does not show the picture";
    EXPECT_TRUE(first.ErrorBoxes().empty());
    EXPECT_EQ(first.TrayIconWindows().size(), 1u);
    CloseAndExpectCleanExit(first, main);
}

// A copy in another folder has a settings file of its own and runs beside the first.
TEST_F(OneProgramPerSettingsFile, CopyInAnotherFolderRunsAlongside) {
    TempDir otherDir;
    WriteSettingsFile(otherDir.Path() + "\\settings.ini", FullSettings(folder_, 300, 300, 240, 180));
    RunningProgram first(dir_.Path());
    HWND main = first.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    RunningProgram other(otherDir.Path());
    HWND otherMain = other.WaitForMainWindow();
    ASSERT_NE(otherMain, nullptr) << "the copy in another folder did not run";
    for (RunningProgram* program : {&first, &other}) {
        EXPECT_TRUE(program->Running());
        EXPECT_EQ(program->TrayIconWindows().size(), 1u);
        EXPECT_EQ(program->Windows(L"ZorvaneForm", true).size(), 1u);
    }
    CloseAndExpectCleanExit(other, otherMain);
    CloseAndExpectCleanExit(first, main);
}

// Two starts at the same moment: one program runs, the other start ends with 0
// before it has built anything.
TEST_F(OneProgramPerSettingsFile, TwoStartsAtOnceLeaveOneProgram) {
    RunningProgram one(dir_.Path());
    RunningProgram two(dir_.Path(), -1, ProgramCopy::Existing);
    RunningProgram* ended = nullptr;
    ASSERT_TRUE(one.WaitUntil([&] {
        ended = !one.Running() ? &one : !two.Running() ? &two : nullptr;
        return ended != nullptr;
    })) << "both starts still run";
    RunningProgram& running = ended == &one ? two : one;
    DWORD code = 12345;
    ASSERT_TRUE(ended->WaitForExit(&code, 0));
    EXPECT_EQ(code, 0u);
    HWND main = running.WaitForMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(running.TrayIconWindows().size(), 1u);
    EXPECT_TRUE(running.ErrorBoxes().empty());
    CloseAndExpectCleanExit(running, main);
}

// The first program is still starting (its start-up box is open): the second start
// ends all the same, opens no box of its own, and the running program answers its
// request once the start-up is through. Started minimized, the first would show no
// window until a restore: the request is that restore.
TEST_F(OneProgramPerSettingsFile, SecondStartWhileTheFirstIsStartingIsAnsweredAfterTheStartUp) {
    SpoilSettings();
    RunningProgram first(dir_.Path(), SW_SHOWMINNOACTIVE);
    HWND box = first.WaitForErrorBox();
    ASSERT_NE(box, nullptr) << "no start-up box";

    ExpectSecondStartEndsAtOnce();
    EXPECT_EQ(first.ErrorBoxes().size(), 1u);
    DismissBox(box);
    HWND main = first.WaitForMainWindow();
    ASSERT_NE(main, nullptr) << "the request was not answered after the start-up";
    EXPECT_TRUE(first.WaitUntil([&] { return GetForegroundWindow() == main; }))
        << "in front: " << base::Narrow(ClassOf(GetForegroundWindow())) << " \""
        << base::Narrow(WindowText(GetForegroundWindow())) << "\" visible " << IsWindowVisible(main);
    EXPECT_EQ(first.TrayIconWindows().size(), 1u);
    CloseAndExpectCleanExit(first, main);
}

// A start just as the running program ends: the request is not handed to a program
// on its way out (one that would drop it), so a program runs afterwards, the later
// one. Tried a few times, as the moment the start meets the exit varies.
TEST_F(OneProgramPerSettingsFile, StartDuringTheExitRunsAfterIt) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        RunningProgram first(dir_.Path());
        HWND main = first.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        PostMessageW(main, WM_CLOSE, 0, 0);
        RunningProgram second(dir_.Path(), -1, ProgramCopy::Existing);
        DWORD code = 12345;
        ASSERT_TRUE(first.WaitForExit(&code));
        HWND secondMain = second.WaitForMainWindow();
        ASSERT_NE(secondMain, nullptr) << "no program runs after the exit";
        EXPECT_EQ(second.TrayIconWindows().size(), 1u);
        CloseAndExpectCleanExit(second, secondMain);
    }
}

// Names taken before the program starts, in this session, by somebody else: the name
// the lock had before it was the user's own (which anybody could make), the user's
// name owned by another account and open to all, the user's name open to nobody. The
// program starts all the same (window and tray icon, no box) under the next name,
// and a second start still finds it there: it ends at once and the program comes
// forward. (Another account is played by an owner SID the test sets: Wine lets any
// process name any owner, Windows only with the restore privilege, which a squatter
// of another account would not have. An object made by a low-level process of the
// same user is refused by its label, which Wine neither gives an object nor reports:
// that rule is shown in the window layer's tests.)
TEST_F(OneProgramPerSettingsFile, ANameTakenBySomebodyElseKeepsNobodyFromStarting) {
    const struct {
        const char* name;
        int squatted;
        const wchar_t* descriptor;
        int expectedName;
    } cases[] = {
        {"the old name", -1, nullptr, 0},
        {"the user's name, owned by another account", 0, L"O:S-1-5-21-1111-2222-3333-1001D:(A;;GA;;;WD)", 1},
        {"the user's name, open to nobody", 0, L"D:", 1},
    };
    ASSERT_FALSE(UserSid().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings({});
        SquattedMutex squat(LockName(SettingsPath(), c.squatted), c.descriptor);
        ASSERT_TRUE(squat.Holding());

        RunningProgram first(dir_.Path());
        HWND main = first.WaitForMainWindow();
        ASSERT_NE(main, nullptr) << "the squatted lock kept the program from starting";
        EXPECT_EQ(first.TrayIconWindows().size(), 1u);
        EXPECT_TRUE(first.ErrorBoxes().empty());
        // The lock is where the rule says: the test's names are the program's.
        EXPECT_TRUE(NamedMutexExists(LockName(SettingsPath(), c.expectedName)));

        SpoilSettings();
        ExpectSecondStartEndsAtOnce();
        EXPECT_TRUE(first.WaitUntil([&] { return GetForegroundWindow() == main; }))
            << "the running program did not come forward";
        EXPECT_EQ(first.Windows(L"ZorvaneForm", true).size(), 1u);
        EXPECT_TRUE(first.ErrorBoxes().empty());
        CloseAndExpectCleanExit(first, main);
    }
}

// The running program hangs: a second start neither ends in silence nor hands its
// request to a window that is not the user's (which would take it and drop it); after
// its few seconds of offers it says so in the error box (caption "Zorvane", the error
// icon, one button) and ends with 0 once the box is answered. The hung program is left
// alone and runs on when it wakes.
TEST_F(OneProgramPerSettingsFile, SecondStartSaysSoWhenTheRunningProgramDoesNotAnswer) {
    for (bool stranger : {false, true}) {
        SCOPED_TRACE(stranger ? "a window of another account's would take the request" : "the program alone");
        WriteSettings({});
        RunningProgram first(dir_.Path());
        HWND main = first.WaitForMainWindow();
        ASSERT_NE(main, nullptr);
        std::optional<StrangersRequestWindow> strangersWindow;
        std::optional<ProcessClosedToOthers> closed;
        const int takenBefore = StrangersRequestWindow::Taken();
        if (stranger) {
            strangersWindow.emplace(SettingsKey(SettingsPath()));
            ASSERT_TRUE(strangersWindow->Made());
            closed.emplace();
            ASSERT_TRUE(closed->Closed());
        }
        std::optional<Frozen> frozen;
        frozen.emplace(first.ProcessId());
        ASSERT_TRUE(frozen->Holding());

        RunningProgram second(dir_.Path(), -1, ProgramCopy::Existing);
        HWND box = nullptr;
        EXPECT_TRUE(second.WaitUntil(
            [&] {
                std::vector<HWND> boxes = second.ErrorBoxes();
                box = boxes.empty() ? nullptr : boxes.front();
                return box != nullptr;
            },
            30000))
            << "the second start ended without a word";
        EXPECT_EQ(StrangersRequestWindow::Taken(), takenBefore) << "the stranger's window was handed the request";
        if (box) {
            EXPECT_EQ(MessageBoxText(box), Wide("Zorvane с файлом настроек " + SettingsPath() +
                                                " уже запущена, но не отвечает. Подождите немного и запустите её "
                                                "снова или закройте её в диспетчере задач."));
            EXPECT_EQ(ControlsOf(box).buttons, 1);
            BoxIcon icon = BoxIcon::None;
            EXPECT_TRUE(second.WaitUntil([&] { return (icon = IconOf(box)) == BoxIcon::Error; }))
                << "the box shows " << NameOf(icon);
            DismissBox(box);
        }
        DWORD code = 12345;
        EXPECT_TRUE(second.WaitForExit(&code));
        EXPECT_EQ(code, 0u);

        frozen.reset();
        closed.reset();
        strangersWindow.reset();
        EXPECT_TRUE(first.Running());
        EXPECT_TRUE(first.ErrorBoxes().empty());
        CloseAndExpectCleanExit(first, main);
    }
}

}  // namespace
}  // namespace e2e
