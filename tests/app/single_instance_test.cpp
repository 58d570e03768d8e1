// The key a settings file's lock and window are named by: every way of naming the
// one file gives the same key, another file another key. And the hand-over between a
// running program and a later start, the later start made on another thread as
// another process would make it, with the real lock and window.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/single_instance.h"
#include "base/text.h"
#include "support/test_support.h"

namespace {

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

private:
    static constexpr int kUndecided = 0, kFirst = 1, kNotFirst = 2;
    std::atomic<int> decision_{kUndecided};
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
        testing_support::PumpMessagesFor(100);
        if (c.state == State::Starting) {
            EXPECT_EQ(answered, 0) << "answered before the program serves";
            running->Serve([&] { ++answered; });
            testing_support::PumpMessagesFor(100);
        }
        EXPECT_EQ(answered, 1);
    }
}

}  // namespace
