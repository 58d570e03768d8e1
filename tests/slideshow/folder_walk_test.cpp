#include "base/handles.h"
#include "slideshow/folder_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/text.h"
#include "base/wide_path.h"
#include "graphics/picture.h"
#include "test_support.h"
#include "ui/application.h"

using slideshow::PictureList;
using slideshow::WalkFolder;
using testing_support::MakeDirectoryLink;
using testing_support::TempDir;

namespace {

std::vector<std::string> Items(const PictureList& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return items;
}

// The entries of one folder in the order the file system returns them.
std::vector<std::string> Enumerate(const std::string& folder) { return testing_support::FolderEntries(folder); }

TEST(PictureName, ExtensionTable) {
    struct Case {
        const char* name;
        bool listed;
    } cases[] = {
        {"a.jpg", true},  {"a.JPG", true},   {"a.Jpeg", true},     {"a.jpeg", true},  {"a.bmp", true},
        {"a.BMP", true},  {"a.bMp", true},   {".bmp", true},       {"a.b.jpg", true}, {"снимок.jpg", true},
        {"a.jpe", false}, {"a.jfif", false}, {"a.gif", false},     {"a.png", false},  {"a.tif", false},
        {"jpg", false},   {"a.jpg.", false}, {"a.jpg.txt", false}, {"a.jpgx", false}, {"a.jp", false},
        {"a", false},     {"a.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(graphics::PictureFormats().IsPictureName(c.name), c.listed) << c.name;
}

// A tree where the two plausible orders differ: each subfolder's pictures stand where
// the subfolder is met, not after the parent's own files.
TEST(FolderWalk, ListsPicturesDepthFirstWhereTheSubfolderIsMet) {
    TempDir dir;
    dir.AddFile("a.jpg");
    dir.AddFile("b\\x.bmp");
    dir.AddFile("b\\c\\y.JPG");
    dir.AddFile("b\\c\\skip.png");
    dir.AddFile("c.bmp");
    dir.AddFile("d\\z.Jpeg");
    dir.AddFile("e.jpeg");
    dir.AddFile("notes.txt");
    const std::string root = dir.Path() + "\\";
    // The file system returns the names of a folder in this order (sorted, as NTFS and
    // Wine do); the expectation below rests on it.
    ASSERT_EQ(Enumerate(dir.Path()), (std::vector<std::string>{"a.jpg", "b", "c.bmp", "d", "e.jpeg", "notes.txt"}));
    ASSERT_EQ(Enumerate(dir.Path() + "\\b"), (std::vector<std::string>{"c", "x.bmp"}));

    PictureList list;
    WalkFolder(root, list, {});
    EXPECT_EQ(Items(list), (std::vector<std::string>{
                               root + "a.jpg",
                               root + "b\\c\\y.JPG",
                               root + "b\\x.bmp",
                               root + "c.bmp",
                               root + "d\\z.Jpeg",
                               root + "e.jpeg",
                           }));
}

// With the system's formats on, the walk lists what the system decodes besides JPEG
// and BMP; an extension no codec reads stays out either way.
TEST(FolderWalk, TheSystemsFormatsAreListedOnlyWhileTheirOptionIsOn) {
    TempDir dir;
    for (const char* name :
         {"a.jpg", "b.bmp", "c.png", "d.GIF", "e.tiff", "f.tif", "g\\h.png", "i.ico", "j.xyz", "k.txt", "l.webp0"})
        dir.AddFile(name);
    const std::string root = dir.Path() + "\\";
    struct Case {
        bool on;
        std::vector<std::string> listed;
    } cases[] = {
        {false, {"a.jpg", "b.bmp"}},
        {true, {"a.jpg", "b.bmp", "c.png", "d.GIF", "e.tiff", "f.tif", "g\\h.png", "i.ico"}},
        {false, {"a.jpg", "b.bmp"}},
    };
    graphics::PictureFormats formats;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on ? "on" : "off");
        formats = formats.WithSystemFormats(c.on);
        PictureList list;
        WalkFolder(root, list, formats);
        std::vector<std::string> expected;
        for (const std::string& name : c.listed) expected.push_back(root + name);
        EXPECT_EQ(Items(list), expected);
    }
}

TEST(FolderWalk, FolderNamedLikeAPictureIsWalkedNotListed) {
    TempDir dir;
    dir.AddFile("photos.jpg\\inside.bmp");
    PictureList list;
    WalkFolder(dir.Path() + "\\", list, {});
    EXPECT_EQ(Items(list), std::vector<std::string>{dir.Path() + "\\photos.jpg\\inside.bmp"});
}

// Wine keeps the hidden and system attributes of files; of folders it reports only
// hidden, for names that begin with a dot. The attributes are checked as set first.
TEST(FolderWalk, HiddenAndSystemEntriesAreIncluded) {
    TempDir dir;
    std::string hiddenFile = dir.AddFile("hidden.jpg");
    std::string systemFile = dir.AddFile("system.bmp");
    std::string hiddenDir = dir.AddDir(".hidden");
    std::string inHiddenDir = dir.AddFile(".hidden\\both.jpeg");
    ASSERT_TRUE(SetFileAttributesA(hiddenFile.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA(systemFile.c_str(), FILE_ATTRIBUTE_SYSTEM));
    SetFileAttributesA(hiddenDir.c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(SetFileAttributesA(inHiddenDir.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    struct Expected {
        const std::string& path;
        DWORD attributes;
    } expected[] = {{hiddenFile, FILE_ATTRIBUTE_HIDDEN},
                    {systemFile, FILE_ATTRIBUTE_SYSTEM},
                    {hiddenDir, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
                    {inHiddenDir, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}};
    for (const Expected& e : expected) {
        DWORD attributes = GetFileAttributesA(e.path.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << e.path;
        ASSERT_EQ(attributes & e.attributes, e.attributes) << e.path << " has " << attributes;
    }
    PictureList list;
    WalkFolder(dir.Path() + "\\", list, {});
    std::vector<std::string> items = Items(list);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{inHiddenDir, hiddenFile, systemFile}));
}

TEST(FolderWalk, StoredFolderWithSeparatorGivesDoubledSeparator) {
    TempDir dir;
    dir.AddFile("a.jpg");
    dir.AddFile("Sub\\b.jpg");
    PictureList list;
    WalkFolder(dir.Path() + "\\" + "\\", list, {});
    std::vector<std::string> items = Items(list);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{dir.Path() + "\\\\Sub\\b.jpg", dir.Path() + "\\\\a.jpg"}));
}

TEST(FolderWalk, CyrillicNamesComeThrough) {
    TempDir dir;
    dir.AddFile("Отпуск\\Море.JPG");
    PictureList list;
    WalkFolder(dir.Path() + "\\", list, {});
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], dir.Path() + "\\Отпуск\\Море.JPG");
    EXPECT_NE(GetFileAttributesW(base::Widen(list[0]).c_str()), INVALID_FILE_ATTRIBUTES);
}

// A window that notes a posted WM_APP.
struct Receiver {
    static inline bool delivered = false;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_APP) delivered = true;
        return DefWindowProcW(h, m, w, l);
    }
};

TEST(FolderWalk, MissingFolderAddsNothingAndStillPumpsMessages) {
    TempDir dir;
    PictureList list;
    list.Add("kept");
    // A posted message proves the walk dispatched pending messages before returning.
    Receiver::delivered = false;
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Receiver::Proc));
    PostMessageW(window, WM_APP, 0, 0);
    WalkFolder(dir.Path() + "\\no such folder\\", list, {}, [] { ui::Application::Instance().ProcessMessages(); });
    DestroyWindow(window);
    EXPECT_EQ(Items(list), std::vector<std::string>{"kept"});
    EXPECT_TRUE(Receiver::delivered);
}

// The callback runs once per folder, after that folder's entries and everything below
// them: the start folder's call comes last. A folder that cannot be read has its call too.
TEST(FolderWalk, AfterEachFolderRunsOncePerFolder) {
    TempDir dir;
    dir.AddFile("a.jpg");
    dir.AddFile("k\\b.bmp");
    dir.AddFile("k\\deeper\\c.bmp");
    dir.AddDir("empty");
    PictureList list;
    std::vector<int> countAtCall;
    WalkFolder(dir.Path() + "\\", list, {}, [&] { countAtCall.push_back(list.Count()); });
    ASSERT_EQ(countAtCall.size(), 4u);  // the root, k, k\deeper, empty
    EXPECT_TRUE(std::is_sorted(countAtCall.begin(), countAtCall.end()));
    EXPECT_EQ(countAtCall.back(), 3);

    PictureList none;
    int calls = 0;
    WalkFolder(dir.Path() + "\\no such folder\\", none, {}, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

// A link to an ancestor must not send the walk round in circles: every real folder
// is walked once along one descent.
TEST(FolderWalk, LinkLoopTerminates) {
    TempDir dir;
    dir.AddFile("a\\pic.jpg");
    dir.AddFile("a\\b\\deep.bmp");
    ASSERT_TRUE(MakeDirectoryLink(dir.Path() + "\\a\\b\\loop", dir.Path() + "\\a"));
    ASSERT_NE(GetFileAttributesA((dir.Path() + "\\a\\b\\loop").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the link could not be made";

    PictureList list;
    WalkFolder(dir.Path() + "\\", list, {});
    std::vector<std::string> items = Items(list);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{dir.Path() + "\\a\\b\\deep.bmp", dir.Path() + "\\a\\pic.jpg"}));

    // The link turning up in a watched folder: walked below the same start, it leads
    // back to a folder of its descent and adds nothing; a real folder there adds its own.
    PictureList below;
    slideshow::WalkFolderBelow(dir.Path() + "\\", dir.Path() + "\\a\\b\\loop\\", below, {});
    EXPECT_EQ(below.Count(), 0);
    slideshow::WalkFolderBelow(dir.Path() + "\\", dir.Path() + "\\a\\b\\", below, {});
    EXPECT_EQ(Items(below), (std::vector<std::string>{dir.Path() + "\\a\\b\\deep.bmp"}));
    RemoveDirectoryA((dir.Path() + "\\a\\b\\loop").c_str());
    DeleteFileA((dir.Path() + "\\a\\b\\loop").c_str());
}

// A name of n characters, padding a path to a chosen length.
std::string Filler(size_t n, char c = 'p') { return std::string(n, c); }

// Deep trees are walked to the system's own limit: paths past the classic MAX_PATH
// are read and listed in their order like any other, and every one of them opens.
TEST(FolderWalk, PathsPastTheClassicLimitAreListedInTheirOrder) {
    TempDir dir;
    const std::string root = dir.Path() + "\\";
    // deep: a folder whose path, separator included, is 250 characters.
    ASSERT_LT(root.size() + 5 + 2, 250u);
    const std::string deepRelative = "deep\\" + Filler(250 - root.size() - 5 - 1);
    const std::string deep = root + deepRelative + "\\";
    ASSERT_EQ(deep.size(), 250u);
    dir.AddFile("a.jpg");
    dir.AddFile("e.bmp");
    const std::string fits = deep + "fits" + Filler(1) + ".bmp";  // 259: the longest the 8-bit functions take
    const std::string over = deep + "over" + Filler(2) + ".bmp";  // 260: one more
    ASSERT_EQ(fits.size(), static_cast<size_t>(MAX_PATH - 1));
    ASSERT_EQ(over.size(), static_cast<size_t>(MAX_PATH));
    dir.AddFile(fits.substr(root.size()));
    dir.AddFile(over.substr(root.size()));
    dir.AddFile(deepRelative + "\\sub\\x.bmp");
    dir.AddFile(deepRelative + "\\toolong\\.bmp");  // in a folder whose search pattern is 261
    dir.AddFile(deepRelative + "\\toolong\\below\\b.jpg");
    dir.AddFile(deepRelative + "\\" + Filler(40, 'w') + ".jpg");  // 294
    // Ten more folders of 200 characters below: a path of over 2,300.
    std::string distant = deepRelative;
    for (char c = 'a'; c < 'k'; ++c) distant += "\\" + Filler(200, c);
    dir.AddFile(distant + "\\далеко.jpg");
    dir.AddFile(deepRelative + "\\zz.jpg");  // after them all in its folder
    ASSERT_EQ(Enumerate(deep.substr(0, deep.size() - 1)),
              (std::vector<std::string>{Filler(200, 'a'), fits.substr(deep.size()), over.substr(deep.size()), "sub",
                                        "toolong", Filler(40, 'w') + ".jpg", "zz.jpg"}));

    PictureList list;
    int folders = 0;
    WalkFolder(root, list, {}, [&] { ++folders; });
    EXPECT_EQ(Items(list),
              (std::vector<std::string>{root + "a.jpg", root + distant + "\\далеко.jpg", fits, over,
                                        deep + "sub\\x.bmp", deep + "toolong\\.bmp", deep + "toolong\\below\\b.jpg",
                                        deep + Filler(40, 'w') + ".jpg", deep + "zz.jpg", root + "e.bmp"}));
    // root, deep, its filler, the ten far ones, sub, toolong, below.
    EXPECT_EQ(folders, 16);
    // Every listed picture opens in the loader, at whatever length (the empty files
    // then fail as pictures, not as files).
    for (const std::string& item : Items(list)) {
        try {
            graphics::LoadPictureFromFile(item, {});
            ADD_FAILURE() << "an empty file loaded: " << item;
        } catch (const base::FileOpenError& e) {
            ADD_FAILURE() << e.Message();
        } catch (const base::Error&) {}
    }
}

// A start folder past the classic limit is walked as well.
TEST(FolderWalk, StartFolderPastTheClassicLimitIsWalked) {
    TempDir dir;
    const std::string root = dir.Path() + "\\";
    for (const size_t folderLength : {size_t{255}, size_t{256}, size_t{257}, size_t{300}, size_t{1000}}) {
        SCOPED_TRACE(folderLength);
        // Folders of at most 200 characters each, within the file system's 255.
        std::string name = Filler(10, static_cast<char>('a' + folderLength % 20));
        while (root.size() + name.size() + 1 < folderLength) {
            const size_t rest = folderLength - root.size() - name.size() - 1;
            name += "\\" + Filler(rest - 1 > 200 ? 100 : rest - 1);
        }
        const std::string folder = root + name + "\\";
        ASSERT_EQ(folder.size(), folderLength);
        dir.AddFile(name + "\\.bmp");
        PictureList list;
        int calls = 0;
        WalkFolder(folder, list, {}, [&] { ++calls; });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(Items(list), std::vector<std::string>{folder + ".bmp"});
    }
}

// Names of every kind come through as the file system holds them, and their list
// costs at most twice the bytes of the paths themselves (UTF-8).
TEST(FolderWalk, NamesOfAnyAlphabetAreListedAsTheyAre) {
    TempDir dir;
    const char* const names[] = {
        "ok.jpg",
        "Отпуск\\Море.JPG",
        "café.jpg",
        "Café\\x.jpg",
        "日本\\写真.jpg",
        "😀 smile.bmp",
        "with blank\\a b.jpeg",
        ".dotfolder\\.hidden.jpg",
        "Ελλάδα\\ό.bmp",
        "עברית.jpg",
    };
    std::vector<std::string> expected;
    for (const char* name : names) expected.push_back(dir.AddFile(name, testing_support::SolidBmp(2, 2, RGB(1, 2, 3))));
    PictureList list;
    WalkFolder(dir.Path() + "\\", list, {});
    std::vector<std::string> items = Items(list);
    std::sort(items.begin(), items.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(items, expected);
    for (const std::string& item : items)
        EXPECT_NE(GetFileAttributesW(base::WidePath(item).c_str()), INVALID_FILE_ATTRIBUTES) << item;
}

// The list holds its paths end to end: with many short paths and with long ones, it
// never takes more than twice their bytes, however it grew.
TEST(PictureList, MemoryStaysWithinTwiceThePathBytes) {
    for (const size_t length : {size_t{8}, size_t{20}, size_t{60}, size_t{300}}) {
        SCOPED_TRACE(length);
        PictureList list;
        size_t bytes = 0;
        for (int i = 0; i < 100000; ++i) {
            std::string path = "C:\\" + std::to_string(i);
            path += std::string(length > path.size() + 4 ? length - path.size() - 4 : 0, 'x') + ".jpg";
            list.Add(path);
            bytes += path.size();
            if ((i & (i + 1)) == 0 || i % 977 == 0) {
                ASSERT_LE(list.HeldBytes(), 2 * bytes) << "after " << i + 1;
            }
        }
        EXPECT_LE(list.HeldBytes(), 2 * bytes);
        EXPECT_EQ(list[99999].size(), std::max(length, std::string("C:\\99999.jpg").size()));
    }
}

TEST(PictureList, ListBoxSemantics) {
    PictureList list;
    EXPECT_EQ(list.Count(), 0);
    list.SetItemIndex(0);
    EXPECT_EQ(list.Text(), "");
    list.Add("x.jpg");
    list.Add("y.jpg");
    list.Add("x.jpg");  // no duplicate test
    EXPECT_EQ(list.Count(), 3);
    list.SetItemIndex(1);
    EXPECT_EQ(list.Text(), "y.jpg");
    list.SetItemIndex(7);
    EXPECT_EQ(list.Text(), "y.jpg");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), "y.jpg");  // clear keeps the current text
}

}  // namespace

namespace {

// The list against a plain vector of the same paths, through a long run of additions
// and removals (with duplicates and paths in many folders): every index holds what the
// vector holds, every path is found where it is, and a path that left is not found.
TEST(PictureList, TheIndexFindsEveryItemThroughAdditionsAndRemovals) {
    for (const bool indexedFirst : {true, false}) {
        SCOPED_TRACE(indexedFirst ? "indexed from the start" : "indexed later");
        PictureList list;
        std::vector<std::string> model;
        list.KeepIndex(indexedFirst);
        std::uint32_t state = 12345;
        const auto next = [&state](std::uint32_t below) {
            state = state * 1103515245u + 12345u;
            return (state >> 8) % below;
        };
        const auto check = [&] {
            ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
            for (int i = 0; i < list.Count(); ++i) {
                ASSERT_EQ(list.View(i), model[static_cast<size_t>(i)]);
                const int found = list.Find(model[static_cast<size_t>(i)]);
                ASSERT_GE(found, 0);
                ASSERT_EQ(model[static_cast<size_t>(found)], model[static_cast<size_t>(i)]);
            }
        };
        for (int step = 0; step < 6000; ++step) {
            if (model.empty() || next(3) != 0) {
                const std::string path = "C:\\Фото\\" + std::to_string(next(20)) + "\\" + std::to_string(next(40)) +
                                         "\\IMG_" + std::to_string(next(3000)) + ".jpg";
                list.Add(path);
                model.push_back(path);
            } else {
                const int index = static_cast<int>(next(static_cast<std::uint32_t>(model.size())));
                const std::string gone = model[static_cast<size_t>(index)];
                list.RemoveAt(index);
                model[static_cast<size_t>(index)] = model.back();
                model.pop_back();
                if (std::find(model.begin(), model.end(), gone) == model.end()) ASSERT_EQ(list.Find(gone), -1);
            }
            if (step % 1000 == 999) check();
        }
        check();
        EXPECT_TRUE(list.Indexed());  // Find turns it on
        EXPECT_EQ(list.Find("C:\\Фото\\never.jpg"), -1);
        EXPECT_TRUE(list.HoldsBelow("C:\\Фото\\"));
        EXPECT_FALSE(list.HoldsBelow("C:\\Фот\\"));
        EXPECT_FALSE(list.HoldsBelow("C:\\Фото\\1\\IMG_"));

        // Folders: held while an item lies at any depth below them.
        PictureList folders;
        folders.Add("C:\\a\\b\\c\\x.jpg");
        folders.Add("C:\\a\\bb\\y.jpg");
        for (const char* below : {"C:\\", "C:\\a\\", "C:\\a\\b\\", "C:\\a\\b\\c\\", "C:\\a\\bb\\"})
            EXPECT_TRUE(folders.HoldsBelow(below)) << below;
        folders.RemoveAt(0);
        EXPECT_FALSE(folders.HoldsBelow("C:\\a\\b\\"));
        EXPECT_TRUE(folders.HoldsBelow("C:\\a\\"));

        // Emptied, it finds nothing and takes items again; RemoveIf keeps the index.
        list.Clear();
        EXPECT_EQ(list.Find(model.front()), -1);
        EXPECT_FALSE(list.HoldsBelow("C:\\"));
        for (const char* path : {"C:\\p\\a.jpg", "C:\\p\\b.jpg", "C:\\q\\c.jpg"}) list.Add(path);
        list.RemoveIf([](const std::string& path) { return path == "C:\\p\\a.jpg"; });
        EXPECT_EQ(list.Find("C:\\p\\a.jpg"), -1);
        EXPECT_EQ(list.Find("C:\\q\\c.jpg"), 1);
        EXPECT_TRUE(list.HoldsBelow("C:\\p\\"));
    }
}

// The bytes of items taken out are given back: a list that had many and keeps few
// holds about what the few need.
TEST(PictureList, RemovedItemsGiveTheirBytesBack) {
    PictureList list;
    list.KeepIndex(true);
    std::string keptPath = "C:\\kept\\" + std::string(40, 'k') + ".jpg";
    list.Add(keptPath);
    for (int i = 0; i < 20000; ++i) list.Add("C:\\gone\\" + std::string(60, 'g') + std::to_string(i) + ".jpg");
    while (list.Count() > 1) list.RemoveAt(list.Count() - 1);
    list.Add("C:\\after.jpg");
    EXPECT_EQ(list.Find(keptPath), 0);
    EXPECT_EQ(list.Find("C:\\after.jpg"), 1);
    EXPECT_FALSE(list.HoldsBelow("C:\\gone\\"));
    EXPECT_LT(list.HeldBytes(), 20000u * 70 / 4);
}

// Equal lists give equal fingerprints, whichever way the walked folder was spelled;
// the order, a letter, an item more or less, or where one path ends and the next
// begins all give another.
TEST(PictureList, FingerprintTellsListsApart) {
    // The walked folder is "C:\p" unless told otherwise.
    const auto print = [](const std::vector<std::string>& items, std::size_t rootLength = 4) {
        PictureList list;
        for (const std::string& item : items) list.Add(item);
        return list.Fingerprint(rootLength);
    };
    const std::vector<std::string> base = {"C:\\p\\a.jpg", "C:\\p\\b.jpg", "C:\\p\\Ёлка.jpg"};
    EXPECT_EQ(print(base), print(base));
    PictureList indexed;
    indexed.KeepIndex(true);
    for (const std::string& item : base) indexed.Add(item);
    EXPECT_EQ(indexed.Fingerprint(4), print(base));
    // The folder stored as "C:\p\" and walked with another separator after it, or
    // spelled in other letters: the same pictures.
    EXPECT_EQ(print({"C:\\p\\\\a.jpg", "C:\\p\\\\b.jpg", "C:\\p\\\\Ёлка.jpg"}, 5), print(base));
    EXPECT_EQ(print({"c:\\P\\a.jpg", "c:\\P\\b.jpg", "c:\\P\\Ёлка.jpg"}), print(base));
    const std::vector<std::vector<std::string>> others = {
        {"C:\\p\\b.jpg", "C:\\p\\a.jpg", "C:\\p\\Ёлка.jpg"},
        {"C:\\p\\a.jpg", "C:\\p\\c.jpg", "C:\\p\\Ёлка.jpg"},
        {"C:\\p\\a.jpg", "C:\\p\\b.jpg"},
        {"C:\\p\\a.jpg", "C:\\p\\b.jpg", "C:\\p\\Ёлка.jpg", "C:\\p\\a.jpg"},
        {"C:\\p\\a.jpgC:\\p\\b.jpg", "C:\\p\\Ёлка.jpg"},
        {},
    };
    for (const auto& other : others) EXPECT_NE(print(other), print(base)) << other.size();
}

// The walk's throttled pump: the step runs at the first folder (what waited before
// the walk is dispatched inside it), then once a period has passed, not after every
// folder; an empty step stays empty.
TEST(FolderWalk, AtMostEveryRunsTheStepOncePerPeriod) {
    int calls = 0;
    slideshow::AfterFolder step = slideshow::AtMostEvery(std::chrono::milliseconds(200), [&] { ++calls; });
    for (int i = 0; i < 1000; ++i) step();
    EXPECT_EQ(calls, 1);
    Sleep(250);
    for (int i = 0; i < 1000; ++i) step();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(slideshow::AtMostEvery(std::chrono::milliseconds(10), {}));
}

}  // namespace
