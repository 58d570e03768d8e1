// The handle owners: each closes what it holds on every way out of its scope, and
// ownership moves but is never shared.
#include "base/handles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

#include "test_support.h"

namespace {

static_assert(!std::is_copy_constructible_v<base::FileHandle> &&
              std::is_nothrow_move_constructible_v<base::FileHandle>);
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
    base::FileHandle retaken(raw);
    retaken.Reset();
    EXPECT_TRUE(OpenableUnshared(path));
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
    } catch (const std::runtime_error&) {}
    EXPECT_EQ(runs, 2);
    {
        base::ScopeExit count([&] { ++runs; });
        count.Dismiss();
    }
    EXPECT_EQ(runs, 2);
}

// The kinds where null means none share one set of traits: each closes with its own call.
TEST(Handles, NullSentinelOwnersCloseWithTheirOwnCall) {
    base::MenuHandle menu(CreatePopupMenu());
    const HMENU rawMenu = menu.Get();
    ASSERT_TRUE(IsMenu(rawMenu));
    menu.Reset();
    EXPECT_FALSE(IsMenu(rawMenu));

    base::GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(1, 2, 3)));
    const HBRUSH rawBrush = brush.Get();
    ASSERT_NE(GetObjectType(rawBrush), 0u);
    brush.Reset();
    EXPECT_EQ(GetObjectType(rawBrush), 0u);

    base::MemoryDc dc(CreateCompatibleDC(nullptr));
    const HDC rawDc = dc.Get();
    ASSERT_EQ(GetObjectType(rawDc), static_cast<DWORD>(OBJ_MEMDC));
    dc.Reset();
    EXPECT_EQ(GetObjectType(rawDc), 0u);

    base::KernelObject event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const HANDLE rawEvent = event.Get();
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(rawEvent, &flags));
    event.Reset();
    EXPECT_FALSE(GetHandleInformation(rawEvent, &flags));

    base::ImageListHandle images(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1));
    ASSERT_TRUE(images);
    EXPECT_EQ(ImageList_GetImageCount(images.Get()), 0);
    images.Reset();
    EXPECT_FALSE(images);

    static_assert(std::is_same_v<base::IconHandle::Handle, HICON> && std::is_same_v<base::RegistryKey::Handle, HKEY>);
}

// The object it selected leaves the DC with it, on every way out: the one it replaced
// is back, and the object can be deleted.
TEST(Handles, SelectedObjectPutsTheReplacedObjectBack) {
    base::MemoryDc dc(CreateCompatibleDC(nullptr));
    const HGDIOBJ before = GetCurrentObject(dc.Get(), OBJ_BRUSH);
    base::GdiObject<HBRUSH> brush(CreateSolidBrush(RGB(10, 20, 30)));
    {
        base::SelectedObject selected(dc.Get(), brush.Get());
        EXPECT_TRUE(selected);
        EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), brush.Get());
    }
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), before);
    EXPECT_THROW(
        {
            base::SelectedObject selected(dc.Get(), brush.Get());
            throw std::runtime_error("fails while the brush is selected");
        },
        std::runtime_error);
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), before);
    // Nothing to select into: nothing to put back.
    base::SelectedObject refused(nullptr, brush.Get());
    EXPECT_FALSE(refused);
}

// A COM pointer gives up its one reference when it goes: counted by the interface's
// own AddRef and Release, which answer the count left.
TEST(Handles, ComPointerReleasesItsReference) {
    base::ComPointer<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()), S_OK);
    IStream* const raw = stream.Get();
    ASSERT_EQ(raw->AddRef(), 2u);  // the test's own reference, to watch the count
    stream.Reset();
    EXPECT_FALSE(stream);
    EXPECT_EQ(raw->Release(), 0u) << "the owner kept its reference";
}

// The same object through another interface holds a reference of its own; an
// interface the object lacks gives an empty owner.
TEST(Handles, ComPointerAsAnotherInterface) {
    base::ComPointer<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()), S_OK);
    base::ComPointer<ISequentialStream> sequential = stream.As<ISequentialStream>();
    ASSERT_TRUE(sequential);
    ULONG written = 0;
    EXPECT_EQ(sequential->Write("ab", 2, &written), S_OK);
    EXPECT_EQ(written, 2u);
    EXPECT_FALSE(stream.As<IPersistStream>());
    IStream* const raw = stream.Get();
    raw->AddRef();
    stream.Reset();
    sequential.Reset();
    EXPECT_EQ(raw->Release(), 0u) << "a reference was kept";
}

// What a thread of its own sees of COM through nested scopes: a fresh thread starts
// with COM off, whatever the tests before did on theirs.
struct ComSeen {
    bool offAtStart = false, onInOuter = false, innerAnsweredFalse = false, onAfterInner = false,
         otherModelRefused = false, offAtEnd = false;
};

bool ComOn() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    return CoGetApartmentType(&type, &qualifier) == S_OK;
}

DWORD WINAPI NestComScopes(void* out) {
    ComSeen& seen = *static_cast<ComSeen*>(out);
    seen.offAtStart = !ComOn();
    {
        base::ComScope outer;
        seen.onInOuter = outer.Result() == S_OK && ComOn();
        {
            base::ComScope inner;
            seen.innerAnsweredFalse = inner.Result() == S_FALSE;
        }
        seen.onAfterInner = ComOn();
        // Refused, so it must not be undone: were it, the outer scope's end would be
        // one uninitialisation too many.
        seen.otherModelRefused = CoInitializeEx(nullptr, COINIT_MULTITHREADED) == RPC_E_CHANGED_MODE;
    }
    seen.offAtEnd = !ComOn();
    return 0;
}

// Scopes nest as the library counts: the inner one gets S_FALSE, COM stays on until
// the outer one ends, and is off after it.
TEST(Handles, ComScopeBalancesItsInitialisation) {
    ComSeen seen;
    base::KernelObject thread(CreateThread(nullptr, 0, &NestComScopes, &seen, 0, nullptr));
    ASSERT_TRUE(thread);
    ASSERT_EQ(WaitForSingleObject(thread.Get(), 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(seen.offAtStart);
    EXPECT_TRUE(seen.onInOuter);
    EXPECT_TRUE(seen.innerAnsweredFalse);
    EXPECT_TRUE(seen.onAfterInner) << "the inner scope ended COM";
    EXPECT_TRUE(seen.otherModelRefused);
    EXPECT_TRUE(seen.offAtEnd) << "the scopes left COM on";
}

TEST(Handles, WindowDcOfTheScreen) {
    base::WindowDc screen(nullptr);
    ASSERT_TRUE(static_cast<bool>(screen));
    EXPECT_GT(GetDeviceCaps(screen.Get(), BITSPIXEL), 0);
}

}  // namespace
