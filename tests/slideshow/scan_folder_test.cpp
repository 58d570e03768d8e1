/*
 * Tests the folder walk that fills a picture list, the picture-name check it relies on, and the
 * list's own behaviour. ScanFolder takes a folder path ending in a separator and a PictureList. It
 * appends the full path of each file whose name passes IsPictureName and descends into each
 * subfolder at the point the enumeration meets it. An optional callback runs once per folder.
 * Expected lists are built from the file system's own enumeration order, not from sorted names, so
 * the tests hold whatever order a file system returns.
 */
#include "slideshow/scan_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "graphics/picture.h"
#include "test_support.h"
#include "ui/application.h"

using graphics::IsPictureName;
using slideshow::PictureList;
using slideshow::ScanFolder;
using testing_support::TempDir;

namespace {

// Copies the list out through Count and the index operator so that whole vectors can be compared.
std::vector<std::string> Items(const PictureList& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return items;
}

// The entries of one folder in the order the file system returns them.
std::vector<std::string> Enumerate(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    // The "*.*" pattern matches every entry; "." and ".." are dropped below, since following them
    // would walk the folder itself or its parent.
    HANDLE h = FindFirstFileA((folder + "\\*.*").c_str(), &data);
    // A folder that cannot be opened gives an empty list rather than an error.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = data.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return names;
}

// Makes link a directory link to target: with the system's own call where it may
// make one, else (under Wine, which makes Unix links for it) with ln through Wine's
// start /unix.
bool MakeDirectoryLink(const std::string& link, const std::string& target) {
    // Wine's CreateSymbolicLink reports success and makes nothing: look, not trust.
    if (CreateSymbolicLinkA(link.c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    using GetUnixName = char*(__cdecl*)(const wchar_t*);
    // The name is looked up at run time because only Wine's kernel32 exports it; where it is
    // absent, and the system call above failed, no link can be made and the helper returns false.
    auto getUnixName = reinterpret_cast<GetUnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!getUnixName) return false;
    // Converts through the ANSI code page to a wide path, frees the returned buffer with HeapFree,
    // and gives an empty string when Wine cannot map the path.
    auto unix = [&](const std::string& path) {
        wchar_t wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        char* name = getUnixName(wide);
        std::string result = name ? name : "";
        if (name) HeapFree(GetProcessHeap(), 0, name);
        return result;
    };
    // Only the link's parent is mapped, because the link does not exist yet; its last component is
    // appended after "/". For "C:\t\a\b\loop" the parent "C:\t\a\b" is mapped and "/loop" is
    // added.
    std::string linkParent = unix(link.substr(0, link.rfind('\\')));
    std::string command = "cmd /c start /wait /unix /bin/ln -s \"" + unix(target) + "\" \"" + linkParent + "/" +
                          link.substr(link.rfind('\\') + 1) + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return false;
    // Waits at most ten seconds; success is decided by whether the link now exists, not by the
    // child's exit code.
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Matching ignores case and looks only at the last extension: jpg, jpeg and bmp pass, a bare
// ".bmp" counts, while "jpg" without a dot, a trailing dot and longer or shorter extensions do
// not.
TEST(PictureName, ExtensionTable) {
    struct Case {
        const char* name;
        bool listed;
    } cases[] = {
        {"a.jpg", true},      {"a.JPG", true},       {"a.Jpeg", true},     {"a.jpeg", true},
        {"a.bmp", true},      {"a.BMP", true},       {"a.bMp", true},      {".bmp", true},
        {"a.b.jpg", true},    {"снимок.jpg", true},  {"a.jpe", false},     {"a.jfif", false},
        {"a.gif", false},     {"a.png", false},      {"a.tif", false},     {"jpg", false},
        {"a.jpg.", false},    {"a.jpg.txt", false},  {"a.jpgx", false},    {"a.jp", false},
        {"a", false},         {"a.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPictureName(c.name), c.listed) << c.name;
}

TEST(ScanFolder, ListsPicturesDepthFirstWhereTheSubfolderIsMet) {
    TempDir dir;
    dir.AddFile("a.jpg");
    dir.AddFile("m.bmp");
    dir.AddFile("z.jpeg");
    dir.AddFile("notes.txt");
    dir.AddFile("k\\inner.JPG");
    dir.AddFile("k\\deeper\\d.bmp");
    dir.AddFile("k\\skip.png");
    std::string root = dir.Path() + "\\";

    // The expected list follows the file system's own order at every level.
    std::vector<std::string> expected;
    // Mirrors the walk: it strips the trailing separator for Enumerate, recurses into directories
    // where they are met and keeps picture names in place.
    std::function<void(const std::string&)> expect = [&](const std::string& folder) {
        for (const std::string& name : Enumerate(folder.substr(0, folder.size() - 1))) {
            DWORD attributes = GetFileAttributesA((folder + name).c_str());
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                expect(folder + name + "\\");
            else if (IsPictureName(name))
                expected.push_back(folder + name);
        }
    };
    expect(root);

    PictureList list;
    ScanFolder(root, list);
    EXPECT_EQ(Items(list), expected);
    // The five are a.jpg, m.bmp, z.jpeg, k\inner.JPG and k\deeper\d.bmp; notes.txt and skip.png
    // fail the name check.
    ASSERT_EQ(list.Count(), 5);
    // The subfolder's pictures sit together, between the parent's own entries.
    auto inner = std::find(expected.begin(), expected.end(), root + "k\\inner.JPG");
    auto deeper = std::find(expected.begin(), expected.end(), root + "k\\deeper\\d.bmp");
    // Inside k only inner.JPG and the deeper folder produce entries, since skip.png is not listed,
    // so walking k in one block puts the two pictures next to each other in either order.
    EXPECT_EQ(std::abs(static_cast<int>(inner - deeper)), 1);
}

// The directory check must come before the name check, or "photos.jpg" itself would be listed and
// its contents missed.
TEST(ScanFolder, FolderNamedLikeAPictureIsWalkedNotListed) {
    TempDir dir;
    dir.AddFile("photos.jpg\\inside.bmp");
    PictureList list;
    ScanFolder(dir.Path() + "\\", list);
    EXPECT_EQ(Items(list), std::vector<std::string>{dir.Path() + "\\photos.jpg\\inside.bmp"});
}

TEST(ScanFolder, HiddenAndSystemEntriesAreIncluded) {
    TempDir dir;
    std::string hiddenFile = dir.AddFile("hidden.jpg");
    std::string systemDir = dir.AddDir("sys");
    dir.AddFile("sys\\in-system.bmp");
    SetFileAttributesA(hiddenFile.c_str(), FILE_ATTRIBUTE_HIDDEN);
    // The folder keeps its directory attribute; hidden and system flags must not stop the walk.
    // The result is sorted because only membership is tested.
    SetFileAttributesA(systemDir.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
    PictureList list;
    ScanFolder(dir.Path() + "\\", list);
    std::vector<std::string> items = Items(list);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{dir.Path() + "\\hidden.jpg", dir.Path() + "\\sys\\in-system.bmp"}));
}

TEST(ScanFolder, StoredFolderWithSeparatorGivesDoubledSeparator) {
    TempDir dir;
    dir.AddFile("a.jpg");
    dir.AddFile("Sub\\b.jpg");
    PictureList list;
    // Names are joined onto the given prefix as it stands, so a root ending in two separators puts
    // "\\" into every path, including those from subfolders.
    ScanFolder(dir.Path() + "\\" + "\\", list);
    std::vector<std::string> items = Items(list);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{dir.Path() + "\\\\Sub\\b.jpg", dir.Path() + "\\\\a.jpg"}));
}

TEST(ScanFolder, CyrillicNamesComeThrough) {
    TempDir dir;
    dir.AddFile("Отпуск\\Море.JPG");
    PictureList list;
    ScanFolder(dir.Path() + "\\", list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], dir.Path() + "\\Отпуск\\Море.JPG");
    // The narrow path stored in the list must still name the real file when it is passed to the
    // ANSI call.
    EXPECT_NE(GetFileAttributesA(list[0].c_str()), INVALID_FILE_ATTRIBUTES);
}

// A window that notes a posted WM_APP.
struct Receiver {
    // Static because the window procedure has no object to report to.
    static inline bool delivered = false;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_APP) delivered = true;
        return DefWindowProcW(h, m, w, l);
    }
};

TEST(ScanFolder, MissingFolderAddsNothingAndStillPumpsMessages) {
    TempDir dir;
    PictureList list;
    list.Add("kept");
    // A posted message proves the walk dispatched pending messages before returning.
    Receiver::delivered = false;
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // Replaces the STATIC class's procedure so that the posted WM_APP reaches Receiver::Proc when
    // it is dispatched.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Receiver::Proc));
    PostMessageW(window, WM_APP, 0, 0);
    // The callback pumps messages. Delivery is only set if the callback runs even though the
    // folder cannot be opened.
    ScanFolder(dir.Path() + "\\no such folder\\", list, [] { ui::Application::Instance().ProcessMessages(); });
    DestroyWindow(window);
    // The walk only appends, so the entry already in the list stays.
    EXPECT_EQ(Items(list), std::vector<std::string>{"kept"});
    EXPECT_TRUE(Receiver::delivered);
}

// The callback runs once per folder, after that folder's entries and everything below
// them: the start folder's call comes last. A folder that cannot be read has its call too.
TEST(ScanFolder, AfterEachFolderRunsOncePerFolder) {
    TempDir dir;
    dir.AddFile("a.jpg");
    dir.AddFile("k\\b.bmp");
    dir.AddFile("k\\deeper\\c.bmp");
    dir.AddDir("empty");
    PictureList list;
    std::vector<int> countAtCall;
    ScanFolder(dir.Path() + "\\", list, [&] { countAtCall.push_back(list.Count()); });
    // One call per folder: the root, k, k\deeper and empty.
    ASSERT_EQ(countAtCall.size(), 4u);  // the root, k, k\deeper, empty
    // The list only grows during the walk, so the counts never fall. The root's call is last and
    // sees all three pictures.
    EXPECT_TRUE(std::is_sorted(countAtCall.begin(), countAtCall.end()));
    EXPECT_EQ(countAtCall.back(), 3);

    PictureList none;
    int calls = 0;
    ScanFolder(dir.Path() + "\\no such folder\\", none, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

// A link to an ancestor must not send the walk round in circles: every real folder
// is walked once along one descent.
TEST(ScanFolder, LinkLoopTerminates) {
    TempDir dir;
    dir.AddFile("a\\pic.jpg");
    dir.AddFile("a\\b\\deep.bmp");
    // The link points from a\b back to a, so a walk that followed it would go a\b\loop\b\loop and
    // on.
    ASSERT_TRUE(MakeDirectoryLink(dir.Path() + "\\a\\b\\loop", dir.Path() + "\\a"));
    ASSERT_NE(GetFileAttributesA((dir.Path() + "\\a\\b\\loop").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the link could not be made";

    PictureList list;
    ScanFolder(dir.Path() + "\\", list);
    std::vector<std::string> items = Items(list);
    std::sort(items.begin(), items.end());
    // Each picture appears once; nothing is listed again through loop.
    EXPECT_EQ(items, (std::vector<std::string>{dir.Path() + "\\a\\b\\deep.bmp", dir.Path() + "\\a\\pic.jpg"}));
    // The link may show up as a directory or as a file, so both removals are tried.
    RemoveDirectoryA((dir.Path() + "\\a\\b\\loop").c_str());
    DeleteFileA((dir.Path() + "\\a\\b\\loop").c_str());
}

TEST(PictureList, ListBoxSemantics) {
    PictureList list;
    EXPECT_EQ(list.Count(), 0);
    // Setting an index on an empty list leaves the text empty.
    list.SetItemIndex(0);
    EXPECT_EQ(list.Text(), "");
    list.Add("x.jpg");
    list.Add("y.jpg");
    list.Add("x.jpg");  // no duplicate test
    EXPECT_EQ(list.Count(), 3);
    list.SetItemIndex(1);
    EXPECT_EQ(list.Text(), "y.jpg");
    // An index past the end leaves the current text as it was.
    list.SetItemIndex(7);
    EXPECT_EQ(list.Text(), "y.jpg");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), "y.jpg");  // clear keeps the current text
}

}  // namespace
