// The handle owners: each closes what it holds on every way out of its scope, and
// ownership moves but is never shared.
#include "base/handles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

#include "test_support.h"

namespace {

static_assert(!std::is_copy_constructible_v<base::FileHandle> && std::is_nothrow_move_constructible_v<base::FileHandle>);
static_assert(!std::is_copy_constructible_v<base::WindowDc> && !std::is_copy_constructible_v<base::PaintDc>);

// A file opened without sharing: a second open succeeds only once the first is closed.
HANDLE OpenUnshared(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool OpenableUnshared(const std::string& path) {
    base::FileHandle probe(OpenUnshared(path));
    return probe.Valid();
}

TEST(Handles, FileHandleClosesOnEveryWayOut) {
    testing_support::TempDir dir;
    const std::string path = dir.AddFile("held.bin", "x");
    {
        base::FileHandle held(OpenUnshared(path));
        ASSERT_TRUE(held.Valid());
        EXPECT_FALSE(OpenableUnshared(path));
    }
    EXPECT_TRUE(OpenableUnshared(path));

    EXPECT_THROW(
        {
            base::FileHandle held(OpenUnshared(path));
            throw std::runtime_error("fails while the file is open");
        },
        std::runtime_error);
    EXPECT_TRUE(OpenableUnshared(path));
}

TEST(Handles, MoveHandsOwnershipOverAndResetCloses) {
    testing_support::TempDir dir;
    const std::string path = dir.AddFile("moved.bin", "x");
    base::FileHandle first(OpenUnshared(path));
    ASSERT_TRUE(first.Valid());
    base::FileHandle second(std::move(first));
    EXPECT_FALSE(first.Valid());
    EXPECT_TRUE(second.Valid());
    base::FileHandle third;
    third = std::move(second);
    EXPECT_FALSE(second.Valid());
    EXPECT_FALSE(OpenableUnshared(path));
    third.Reset();
    EXPECT_FALSE(third.Valid());
    EXPECT_TRUE(OpenableUnshared(path));

    HANDLE raw = OpenUnshared(path);
    base::FileHandle released(raw);
    EXPECT_EQ(released.Release(), raw);  // given up, not closed
    EXPECT_FALSE(OpenableUnshared(path));
    CloseHandle(raw);
}

TEST(Handles, FindAndRegistryOwnersTakeWhatTheSystemHandsOut) {
    testing_support::TempDir dir;
    dir.AddFile("a.txt", "x");
    WIN32_FIND_DATAA entry;
    base::FindHandle find(FindFirstFileA((dir.Path() + "\\*").c_str(), &entry));
    EXPECT_TRUE(find.Valid());
    base::FindHandle none(FindFirstFileA((dir.Path() + "\\missing\\*").c_str(), &entry));
    EXPECT_FALSE(none.Valid());

    base::RegistryKey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, key.Receive()), ERROR_SUCCESS);
    EXPECT_TRUE(key.Valid());
    EXPECT_EQ(RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
}

TEST(Handles, ScopeExitRunsOnceUnlessDismissed) {
    int runs = 0;
    {
        base::ScopeExit count([&] { ++runs; });
        base::ScopeExit moved(std::move(count));  // the moved-from one no longer runs
    }
    EXPECT_EQ(runs, 1);
    try {
        base::ScopeExit count([&] { ++runs; });
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(runs, 2);
    {
        base::ScopeExit count([&] { ++runs; });
        count.Dismiss();
    }
    EXPECT_EQ(runs, 2);
}

TEST(Handles, WindowDcOfTheScreen) {
    base::WindowDc screen(nullptr);
    ASSERT_TRUE(static_cast<bool>(screen));
    EXPECT_GT(GetDeviceCaps(screen.Get(), BITSPIXEL), 0);
}

}  // namespace
