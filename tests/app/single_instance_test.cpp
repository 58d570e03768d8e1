// The key a settings file's lock and window are named by: every way of naming the
// one file gives the same key, another file another key. The hand-over between a
// running program and a later start, the later start made on another thread as
// another process would make it, with the real lock and window. And the lock as this
// user's own: names taken first by somebody else are passed over, and a window that
// is not of this user's is not handed the request.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/single_instance.h"
#include "base/text.h"
#include "support/strangers.h"
#include "support/test_support.h"

namespace {

using testing_support::NamedMutexExists;
using testing_support::ProcessClosedToOthers;
using testing_support::SquattedMutex;
using testing_support::TempDir;

std::string Upper(const std::string& text) {
    std::wstring wide = base::Widen(text);
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return base::Narrow(wide);
}

std::string ShortPath(const std::string& path) {
    wchar_t buffer[MAX_PATH] = {};
    DWORD n = GetShortPathNameW(base::Widen(path).c_str(), buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? base::Narrow(std::wstring_view(buffer, n)) : std::string();
}

TEST(SettingsFileKey, EveryNameOfTheOneFileGivesItsKeyAndOtherFilesOthers) {
    TempDir dir;
    const std::string folder = dir.AddDir("Папка с длинным именем");
    dir.AddDir("Папка с длинным именем\\вложенная");
    dir.AddDir("Другая папка");
    const std::string path = folder + "\\settings.ini";
    const std::wstring key = app::SettingsFileKey(path);

    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(key.find_first_not_of(L"0123456789abcdef"), std::wstring::npos) << "not a name part: " << key.c_str();

    const std::string shortFolder = ShortPath(folder);
    ASSERT_FALSE(shortFolder.empty());
    ASSERT_NE(Upper(shortFolder), Upper(folder)) << "the system made no short name";
    std::string slashed = path;
    for (char& c : slashed)
        if (c == '\\') c = '/';

    const struct {
        const char* name;
        std::string path;
        bool same;
    } cases[] = {
        {"the same path", path, true},
        {"in capitals, Cyrillic letters included", Upper(path), true},
        {"through a subfolder and \"..\"", folder + "\\вложенная\\..\\settings.ini", true},
        {"with a \".\" step", folder + "\\.\\settings.ini", true},
        {"with forward slashes", slashed, true},
        {"through the \\\\?\\ prefix", "\\\\?\\" + path, true},
        {"through the folder's short name", shortFolder + "\\settings.ini", true},
        {"in another folder", dir.Path() + "\\Другая папка\\settings.ini", false},
        {"in the parent folder", dir.Path() + "\\settings.ini", false},
        {"another file in the same folder", folder + "\\settings2.ini", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.same)
            EXPECT_EQ(app::SettingsFileKey(c.path), key);
        else
            EXPECT_NE(app::SettingsFileKey(c.path), key);
    }
}

// A later start with the settings file, on a thread of its own; this thread pumps
// its messages meanwhile, as the running program's loop would.
class LaterStart {
public:
    explicit LaterStart(const std::string& settingsPath)
        : thread_([this, settingsPath] {
              app::SingleInstance later(settingsPath);
              answered_ = later.Answered();
              decision_ = later.First() ? kFirst : kNotFirst;
              // A start that runs keeps the lock until it is told to end.
              while (!end_) Sleep(10);
          }) {}
    ~LaterStart() {
        end_ = true;
        thread_.join();
    }

    // Pumps messages until the start has decided or `ms` has passed; nothing when it
    // has not decided by then.
    std::optional<bool> First(DWORD ms) {
        const DWORD start = GetTickCount();
        while (decision_ == kUndecided && GetTickCount() - start < ms) testing_support::PumpMessagesFor(10);
        if (decision_ == kUndecided) return std::nullopt;
        return decision_ == kFirst;
    }
    // The same, with no message pumped meanwhile: a running program on this thread
    // hangs.
    std::optional<bool> FirstWhileThisThreadHangs(DWORD ms) {
        const DWORD start = GetTickCount();
        while (decision_ == kUndecided && GetTickCount() - start < ms) Sleep(10);
        if (decision_ == kUndecided) return std::nullopt;
        return decision_ == kFirst;
    }
    // Once decided: whether the running program took the request.
    bool Answered() const { return answered_; }

private:
    static constexpr int kUndecided = 0, kFirst = 1, kNotFirst = 2;
    std::atomic<int> decision_{kUndecided};
    std::atomic<bool> answered_{false};
    std::atomic<bool> end_{false};
    std::thread thread_;
};

// What a later start finds, by the state of the program that holds the lock: one
// serving takes the request and answers it from its loop; one still starting takes it
// and answers it once it serves; one on its way out refuses it, and the later start
// waits and runs when the lock comes free.
TEST(SingleInstance, LaterStartIsServedOrWaitsByTheStateOfTheRunningProgram) {
    enum class State { Serving, Starting, Closing };
    const struct {
        const char* name;
        State state;
    } cases[] = {{"serving", State::Serving}, {"starting", State::Starting}, {"closing", State::Closing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Path() + "\\settings.ini";
        int answered = 0;
        auto running = std::make_unique<app::SingleInstance>(path);
        ASSERT_TRUE(running->First());
        if (c.state == State::Serving) running->Serve([&] { ++answered; });
        if (c.state == State::Closing) running->StopServing();

        LaterStart later(path);
        if (c.state == State::Closing) {
            EXPECT_EQ(later.First(1000), std::nullopt) << "a later start gave up on a program on its way out";
            running.reset();  // the end of the running program gives the lock up
            EXPECT_EQ(later.First(5000), std::optional<bool>(true));
            EXPECT_EQ(answered, 0);
            continue;
        }
        EXPECT_EQ(later.First(5000), std::optional<bool>(false));
        EXPECT_TRUE(later.Answered());
        testing_support::PumpMessagesFor(100);
        if (c.state == State::Starting) {
            EXPECT_EQ(answered, 0) << "answered before the program serves";
            running->Serve([&] { ++answered; });
            testing_support::PumpMessagesFor(100);
        }
        EXPECT_EQ(answered, 1);
    }
}

// Who may stand for this user's program: the same user, at a level not below the
// lower of this start's and medium. Wine runs every process as one user at one level
// and reports no label of a named object, so the rule is shown here on identities
// made by the test; the real ones are read below.
TEST(SingleInstanceLock, OnlyTheSameUserAtTheSameOrAHigherLevelIsTrusted) {
    const std::wstring user = L"S-1-5-21-1111-2222-3333-1001", other = L"S-1-5-21-1111-2222-3333-1002";
    const DWORD untrusted = SECURITY_MANDATORY_UNTRUSTED_RID, low = SECURITY_MANDATORY_LOW_RID,
                medium = SECURITY_MANDATORY_MEDIUM_RID, high = SECURITY_MANDATORY_HIGH_RID;
    const struct {
        const char* name;
        app::Identity other, own;
        bool trusted;
    } cases[] = {
        {"the same user and level", {user, medium}, {user, medium}, true},
        {"the same user, started as administrator", {user, high}, {user, medium}, true},
        {"the same user at the usual level, for a start as administrator", {user, medium}, {user, high}, true},
        {"the same user at a low level", {user, low}, {user, medium}, false},
        {"the same user at a low level, for a start as administrator", {user, low}, {user, high}, false},
        {"a low start and a low program", {user, low}, {user, low}, true},
        {"below a low start", {user, untrusted}, {user, low}, false},
        {"another account", {other, medium}, {user, medium}, false},
        {"another account as administrator", {other, high}, {user, medium}, false},
        {"nobody known", {L"", medium}, {L"", medium}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::Trusted(c.other, c.own), c.trusted);
    }
}

// A window of this process is this user's; one gone, or of a process whose token
// cannot be read, is not.
TEST(SingleInstanceLock, TheWindowOfThisUsersProcessIsTrustedOneWhoseProcessCannotBeReadIsNot) {
    const std::optional<app::Identity> own = app::ProcessIdentity(GetCurrentProcessId());
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->user.rfind(L"S-1-5-", 0), 0u) << base::Narrow(own->user);
    EXPECT_GE(own->integrity, static_cast<DWORD>(SECURITY_MANDATORY_LOW_RID));

    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(app::WindowOfThisUser(window));
    {
        ProcessClosedToOthers closed;
        ASSERT_TRUE(closed.Closed());
        EXPECT_FALSE(app::ProcessIdentity(GetCurrentProcessId()).has_value());
        EXPECT_FALSE(app::WindowOfThisUser(window));
    }
    EXPECT_TRUE(app::WindowOfThisUser(window)) << "the access list was not put back";
    DestroyWindow(window);
    EXPECT_FALSE(app::WindowOfThisUser(window));
    EXPECT_FALSE(app::WindowOfThisUser(nullptr));
}

// Names taken before the program starts, by another account (another owner), by a
// program that gives nobody access, or the name the lock had before it was this
// user's: the program starts all the same, under the next free name, and a later
// start finds it there and hands it its request. (Another account is played by an
// owner SID the test sets: Wine lets any process name any owner, Windows only with
// the restore privilege, which a squatter of another account would not have.)
TEST(SingleInstanceLock, NamesTakenBySomebodyElseArePassedOverByEveryStart) {
    const wchar_t* kForeignOwner = L"O:S-1-5-21-1111-2222-3333-1001D:(A;;GA;;;WD)";
    const wchar_t* kNoAccess = L"D:";
    struct Squat {
        int alternative;  // -1: the name before the lock was this user's
        const wchar_t* descriptor;
    };
    const struct {
        const char* name;
        std::vector<Squat> squats;
        int expectedName;
    } cases[] = {
        {"the old name", {{-1, nullptr}}, 0},
        {"this user's name, owned by another account and open to all", {{0, kForeignOwner}}, 1},
        {"this user's name, open to nobody", {{0, kNoAccess}}, 1},
        {"the first two names", {{0, kForeignOwner}, {1, kNoAccess}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Path() + "\\settings.ini";
        const std::wstring key = app::SettingsFileKey(path);
        std::vector<std::unique_ptr<SquattedMutex>> squatters;
        for (const Squat& squat : c.squats) {
            const std::wstring name =
                squat.alternative < 0 ? L"Local\\Zorvane-" + key : app::LockName(key, squat.alternative);
            squatters.push_back(std::make_unique<SquattedMutex>(name, squat.descriptor));
            ASSERT_TRUE(squatters.back()->Holding()) << base::Narrow(name);
        }
        int answered = 0;
        {
            app::SingleInstance running(path);
            ASSERT_TRUE(running.First()) << "the squatter kept the program from starting";
            EXPECT_TRUE(NamedMutexExists(app::LockName(key, c.expectedName)));
            running.Serve([&] { ++answered; });
            LaterStart later(path);
            EXPECT_EQ(later.First(5000), std::optional<bool>(false));
            EXPECT_TRUE(later.Answered());
            testing_support::PumpMessagesFor(100);
            EXPECT_EQ(answered, 1);
        }
        // Once it has ended, the next start is the first again, under the same name.
        app::SingleInstance next(path);
        EXPECT_TRUE(next.First());
        EXPECT_TRUE(NamedMutexExists(app::LockName(key, c.expectedName)));
    }
}

// Every name taken: the program still starts (as it would with no lock to be had),
// and so does a later start.
TEST(SingleInstanceLock, WithEveryNameTakenEveryStartRuns) {
    TempDir dir;
    const std::string path = dir.Path() + "\\settings.ini";
    const std::wstring key = app::SettingsFileKey(path);
    std::vector<std::unique_ptr<SquattedMutex>> squatters;
    for (int alternative = 0; alternative < 4; ++alternative) {
        squatters.push_back(std::make_unique<SquattedMutex>(app::LockName(key, alternative), L"D:"));
        ASSERT_TRUE(squatters.back()->Holding());
    }
    EXPECT_FALSE(NamedMutexExists(app::LockName(key, 4))) << "a fifth name is taken: the test does not take them all";
    app::SingleInstance running(path);
    EXPECT_TRUE(running.First());
    LaterStart later(path);
    EXPECT_EQ(later.First(5000), std::optional<bool>(true));
}

// The program that holds the lock does not answer: the later start gives up after a
// few seconds, not the first and not answered (the program then says so). So too
// when the only window that would take the request is not of this user's: it is not
// offered it. A window of this process stands for another account's here, with the
// process closed to every reader as another account's process is.
TEST(SingleInstanceLock, LaterStartIsNotAnsweredByAHungProgramNorByAStrangersWindow) {
    for (bool stranger : {false, true}) {
        SCOPED_TRACE(stranger ? "a stranger's window answers" : "no other window");
        TempDir dir;
        const std::string path = dir.Path() + "\\settings.ini";
        app::SingleInstance running(path);
        ASSERT_TRUE(running.First());
        running.Serve([] {});

        // The stranger's window: the program's class and the file's key as its name,
        // taking every request, on a thread that answers at once.
        std::atomic<bool> strangerReady{false}, strangerEnd{false};
        std::atomic<int> taken{0};
        std::optional<std::thread> strangerThread;
        std::optional<ProcessClosedToOthers> closed;
        if (stranger) {
            const std::wstring key = app::SettingsFileKey(path);
            strangerThread.emplace([&, key] {
                static std::atomic<int>* takenCount = nullptr;
                takenCount = &taken;
                // The program's class (registered by the running one), with a
                // procedure of the stranger's own.
                HWND window = CreateWindowExW(0, L"ZorvaneSettingsFileOwner", key.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                              nullptr, GetModuleHandleW(nullptr), nullptr);
                WNDPROC proc = [](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
                    if (msg == WM_APP + 1) {
                        ++*takenCount;
                        return 1;
                    }
                    return DefWindowProcW(w, msg, wp, lp);
                };
                if (window) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
                strangerReady = window != nullptr;
                while (!strangerEnd) testing_support::PumpMessagesFor(10);
                if (window) DestroyWindow(window);
            });
            while (!strangerReady) Sleep(10);
            closed.emplace();
            ASSERT_TRUE(closed->Closed());
        }

        LaterStart later(path);
        EXPECT_EQ(later.FirstWhileThisThreadHangs(20000), std::optional<bool>(false));
        EXPECT_FALSE(later.Answered());
        EXPECT_EQ(taken, 0) << "the stranger's window was handed the request";
        closed.reset();
        strangerEnd = true;
        if (strangerThread) strangerThread->join();
    }
}

}  // namespace
