// The living folder: the merge of found changes into the picture list, and the watch
// on a real folder tree under Wine, its worker and its messages.
#include "slideshow/folder_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "base/wide_path.h"
#include "graphics/picture.h"
#include "slideshow/folder_walk.h"
#include "support/test_support.h"

namespace {

using slideshow::FolderChange;
using slideshow::FolderWatch;
using slideshow::PictureList;
using Kind = FolderChange::Kind;
using testing_support::PumpMessagesUntil;
using testing_support::TempDir;

std::vector<std::string> Items(const PictureList& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return items;
}

PictureList ListOf(const std::vector<std::string>& items) {
    PictureList list;
    for (const std::string& item : items) list.Add(item);
    return list;
}

FolderChange Change(Kind kind, const std::string& path = {}, const std::vector<std::string>& walked = {}) {
    FolderChange change;
    change.kind = kind;
    change.path = path;
    change.walked = ListOf(walked);
    return change;
}

// ---- the merge -------------------------------------------------------------------

TEST(MergeFolderChanges, EachKindInTheOrderFound) {
    const std::vector<std::string> start = {"C:\\p\\\\a.jpg", "C:\\p\\\\sub\\b.jpg", "C:\\p\\\\sub2\\c.jpg",
                                            "C:\\p\\\\sub\\deep\\d.bmp"};
    struct Case {
        const char* what;
        std::vector<FolderChange> changes;
        std::vector<std::string> expected;
        bool changed;
    } cases[] = {
        {"a new picture is appended",
         {Change(Kind::Listed, "C:\\p\\\\e.jpg")},
         {start[0], start[1], start[2], start[3], "C:\\p\\\\e.jpg"},
         true},
        {"one listed already, or twice in a batch, is there once",
         {Change(Kind::Listed, start[1]), Change(Kind::Listed, "C:\\p\\\\e.jpg"),
          Change(Kind::Listed, "C:\\p\\\\e.jpg")},
         {start[0], start[1], start[2], start[3], "C:\\p\\\\e.jpg"},
         true},
        {"an excluded one is not listed", {Change(Kind::Listed, "C:\\p\\\\X.jpg")}, start, false},
        // The last item takes the place of one that leaves; the others keep theirs.
        {"a gone file leaves", {Change(Kind::Gone, start[0])}, {start[3], start[1], start[2]}, true},
        {"a gone folder takes what lies below it, not its namesake's neighbour",
         {Change(Kind::Gone, "C:\\p\\\\sub")},
         {start[0], start[2]},
         true},
        {"a gone path that was never listed changes nothing", {Change(Kind::Gone, "C:\\p\\\\zz.jpg")}, start, false},
        {"gone, then back: listed again at the end",
         {Change(Kind::Gone, start[0]), Change(Kind::Listed, start[0])},
         {start[3], start[1], start[2], start[0]},
         true},
        {"listed, then gone: not listed",
         {Change(Kind::Listed, "C:\\p\\\\e.jpg"), Change(Kind::Gone, "C:\\p\\\\e.jpg")},
         start,
         true},
        {"a whole walk replaces the list, without the excluded",
         {Change(Kind::Listed, "C:\\p\\\\e.jpg"), Change(Kind::Rewalked, {}, {"C:\\p\\\\f.jpg", "C:\\p\\\\X.jpg"})},
         {"C:\\p\\\\f.jpg"},
         true},
        {"the folder gone empties it", {Change(Kind::FolderGone)}, {}, true},
        {"a whole walk keeps the listed it finds in their places",
         {Change(Kind::Rewalked, {}, {start[2], start[0], "C:\\p\\\\f.jpg"})},
         {start[0], "C:\\p\\\\f.jpg", start[2]},
         true},
        {"a whole walk that finds what is listed changes nothing",
         {Change(Kind::Rewalked, {}, {start[3], start[2], start[1], start[0]})},
         start,
         false},
        {"a folder walked again: what it finds stays, the new comes, the rest below it leaves",
         {Change(Kind::FolderWalked, "C:\\p\\\\sub\\", {start[1], "C:\\p\\\\sub\\n.jpg"})},
         {start[0], start[1], start[2], "C:\\p\\\\sub\\n.jpg"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureList list = ListOf(start);
        list.SetItemIndex(2);
        const bool changed = slideshow::MergeFolderChanges(list, c.changes, [](const std::string& path) {
            return path == "C:\\p\\\\X.jpg" || path == "C:\\p\\\\x.jpg";
        });
        EXPECT_EQ(Items(list), c.expected);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(list.Text(), start[2]);  // the current text stays, as with a clear
    }
}

// Every change of the list's indices is told, in order, so that a round can follow
// them; a Gone name that is not listed and may be a short name asks for its folder
// to be walked again, any other unlisted name does not.
TEST(MergeFolderChanges, TellsEveryEditAndAsksForTheWalkOfAShortNamesFolder) {
    PictureList list = ListOf({"C:\\p\\a.jpg", "C:\\p\\b.jpg", "C:\\p\\c.jpg"});
    std::vector<std::pair<slideshow::ListEdit::Kind, int>> edits;
    std::vector<std::string> walks;
    slideshow::FolderMerge merge;
    merge.edited = [&](const slideshow::ListEdit& edit) { edits.emplace_back(edit.kind, edit.index); };
    merge.walkAgain = [&](const std::string& folder) { walks.push_back(folder); };
    using EditKind = slideshow::ListEdit::Kind;
    EXPECT_TRUE(slideshow::MergeFolderChanges(
        list,
        {Change(Kind::Listed, "C:\\p\\e.jpg"), Change(Kind::Gone, "C:\\p\\a.jpg"),
         Change(Kind::Gone, "C:\\p\\PHOTO~1.JPG"), Change(Kind::Gone, "C:\\p\\notes.txt"),
         Change(Kind::Gone, "C:\\p\\sub\\LONGFO~2"), Change(Kind::Gone, "C:\\p\\B~1.JPG"), Change(Kind::FolderGone)},
        merge));
    const std::vector<std::pair<EditKind, int>> expected = {
        {EditKind::Added, 3}, {EditKind::Removed, 0}, {EditKind::Cleared, 0}};
    EXPECT_EQ(edits, expected);
    EXPECT_EQ(walks, (std::vector<std::string>{"C:\\p\\", "C:\\p\\sub\\", "C:\\p\\"}));
}

TEST(MergeFolderChanges, MayBeShortName) {
    const std::pair<const char*, bool> cases[] = {
        {"PHOTO~1.JPG", true},   {"PHOTO~1", true},
        {"PH1A2B~1.JPE", true},  {"A~1.B", true},
        {"photo.jpg", false},    {"PHOTOGRA~1.JPG", false},
        {"PHOTO~1.JPEG", false}, {"~$doc.docx", false},
        {"A.B~1.JPG", false},    {"", false},
        {".~1", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(slideshow::MayBeShortName(name), expected) << name;
}

// ---- long names --------------------------------------------------------------------

std::string ShortPathOf(const std::string& path) {
    const std::wstring wide = base::WidePath(path);
    std::wstring shortPath(32768, L'\0');
    const DWORD n = GetShortPathNameW(wide.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    if (n == 0 || n >= shortPath.size()) return {};
    shortPath.resize(n);
    std::string narrow = base::Narrow(shortPath);
    if (narrow.rfind("\\\\?\\", 0) == 0) narrow.erase(0, 4);
    return narrow;
}

// A path by the short names the system gives (GetShortPathNameW) comes back in its
// long form, short folders and file alike, at any length and without the long-path
// start; a file that is gone keeps its name, its folders expanded.
TEST(LongPathOf, ExpandsTheSystemsShortNames) {
    TempDir dir;
    const std::string longFile = dir.AddFile("a long folder name\\Ёлка на площади.jpeg", "x");
    const std::string shortFile = ShortPathOf(longFile);
    // Wine makes short names for long ones as Windows does: the test sees a real one.
    ASSERT_FALSE(shortFile.empty());
    ASSERT_NE(shortFile, longFile);
    EXPECT_NE(shortFile.find('~'), std::string::npos) << shortFile;
    EXPECT_EQ(slideshow::LongPathOf(shortFile), longFile);
    EXPECT_EQ(slideshow::LongPathOf(longFile), longFile);

    // Past MAX_PATH: asked through the long-path form, given back without it.
    std::string deep = dir.Path();
    std::string relative;
    while (deep.size() < 300) {
        relative += "a folder with a rather long name " + std::to_string(deep.size()) + "\\";
        deep = dir.Path() + "\\" + relative;
    }
    const std::string deepFile = dir.AddFile(relative + "picture with a long name.jpg", "x");
    const std::string deepShort = ShortPathOf(deepFile);
    ASSERT_FALSE(deepShort.empty());
    ASSERT_LT(deepShort.size(), deepFile.size());
    EXPECT_EQ(slideshow::LongPathOf(deepShort), deepFile);

    // Gone: the name stays as it came, the folder in its long form.
    const std::string shortFolder = shortFile.substr(0, shortFile.rfind('\\'));
    ASSERT_TRUE(DeleteFileW(base::WidePath(longFile).c_str()));
    EXPECT_EQ(slideshow::LongPathOf(shortFile),
              longFile.substr(0, longFile.rfind('\\') + 1) + shortFile.substr(shortFile.rfind('\\') + 1));
    EXPECT_EQ(slideshow::LongPathOf(shortFolder + "\\gone\\deeper.jpg"),
              dir.Path() + "\\a long folder name\\gone\\deeper.jpg");
    testing_support::RemoveTree(dir.Path() + "\\a folder with a rather long name " + std::to_string(dir.Path().size()));
}

// ---- the watch on a real tree ----------------------------------------------------

class FolderWatchTest : public testing::Test {
protected:
    // The list as the program keeps it: walked first, then the watch's changes.
    void Watch(const slideshow::FolderWatchTuning& tuning = {}) {
        watch_ = std::make_unique<FolderWatch>(
            start_, formats_,
            [this](std::vector<FolderChange>& changes) {
                ++batches_;
                slideshow::MergeFolderChanges(list_, changes, [](const std::string&) { return false; });
            },
            false, tuning);
        slideshow::WalkFolder(start_, list_, formats_);
    }
    // What a fresh walk lists now, in any order.
    std::multiset<std::string> Walked() const {
        PictureList walked;
        slideshow::WalkFolder(start_, walked, formats_);
        std::vector<std::string> items = Items(walked);
        return {items.begin(), items.end()};
    }
    std::multiset<std::string> Listed() const {
        std::vector<std::string> items = Items(list_);
        return {items.begin(), items.end()};
    }
    // Pumps until the list holds what a walk would, then a little longer, so that a
    // late duplicate would show.
    void ExpectListFollows(const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(PumpMessagesUntil([&] { return Listed() == Walked(); })) << list_.Count() << " listed";
        testing_support::PumpMessagesFor(300);
        EXPECT_EQ(Listed(), Walked());
    }
    static bool Move(const std::string& from, const std::string& to) {
        return MoveFileW(base::Widen(from).c_str(), base::Widen(to).c_str()) != FALSE;
    }
    static bool Remove(const std::string& path) { return DeleteFileW(base::Widen(path).c_str()) != FALSE; }

    TempDir dir_;
    TempDir elsewhere_;  // outside the watched tree
    std::string start_ = dir_.Path() + "\\";
    graphics::PictureFormats formats_;  // JPEG and BMP unless a test says otherwise
    PictureList list_;
    std::unique_ptr<FolderWatch> watch_;
    int batches_ = 0;
};

// A picture removed by its short name (the system may name it so in its notice): the
// name is not listed, so its folder is walked again and the long-named item leaves.
// Wine reports long names only, so the Gone by short name is handed to the merge as
// the worker would make it; the walk is the watch's own.
TEST_F(FolderWatchTest, AShortNameGoneUnlistedHasItsFolderWalkedAgain) {
    const std::string longFile = dir_.AddFile("sub\\a picture with a long name.jpg", "x");
    dir_.AddFile("sub\\stays.jpg", "x");
    const std::string shortFile = ShortPathOf(longFile);
    ASSERT_NE(shortFile.find('~'), std::string::npos) << shortFile;
    const std::string shortName = shortFile.substr(shortFile.rfind('\\') + 1);
    // Only what the walks of this test find reaches the list: no notice of the removal.
    watch_ = std::make_unique<FolderWatch>(
        start_, formats_,
        [this](std::vector<FolderChange>& changes) {
            std::vector<FolderChange> walks;
            for (FolderChange& change : changes)
                if (change.kind == Kind::FolderWalked) walks.push_back(std::move(change));
            slideshow::MergeFolderChanges(list_, walks, [](const std::string&) { return false; });
        },
        false);
    slideshow::WalkFolder(start_, list_, formats_);
    ASSERT_EQ(list_.Count(), 2);
    ASSERT_TRUE(Remove(longFile));
    slideshow::FolderMerge merge;
    merge.walkAgain = [this](const std::string& folder) { watch_->RecheckFolder(folder); };
    slideshow::MergeFolderChanges(list_, {Change(Kind::Gone, start_ + "sub\\" + shortName)}, merge);
    EXPECT_TRUE(PumpMessagesUntil([&] { return list_.Count() == 1; }));
    EXPECT_EQ(Listed(), (std::multiset<std::string>{start_ + "sub\\stays.jpg"}));
    // The start itself, however it is spelt, is walked whole.
    dir_.AddFile("late.jpg", "x");
    watch_->RecheckFolder(dir_.Path());
    EXPECT_TRUE(PumpMessagesUntil([&] { return list_.Count() == 2; }));
    // A folder outside the watched one is no request.
    watch_->RecheckFolder(elsewhere_.Path());
    testing_support::PumpMessagesFor(200);
    EXPECT_EQ(list_.Count(), 2);
}

TEST_F(FolderWatchTest, AddedRemovedAndRenamedFilesAndFoldersReachTheList) {
    dir_.AddFile("a.jpg", "x");
    dir_.AddFile("old\\b.bmp", "x");
    Watch();
    ASSERT_EQ(list_.Count(), 2);
    ASSERT_TRUE(watch_->Watching());

    dir_.AddFile("c.JPEG", "x");
    dir_.AddFile("notes.txt", "x");
    dir_.AddFile("sub\\deeper\\d.bmp", "x");
    ExpectListFollows("added files, and a new folder's picture");
    EXPECT_EQ(list_.Count(), 4);

    ASSERT_TRUE(Remove(dir_.Path() + "\\a.jpg"));
    ExpectListFollows("a removed file");

    ASSERT_TRUE(Move(dir_.Path() + "\\c.JPEG", dir_.Path() + "\\c.txt"));
    ASSERT_TRUE(Move(dir_.Path() + "\\notes.txt", dir_.Path() + "\\notes.jpg"));
    ExpectListFollows("renamed to and from a picture name");
    EXPECT_EQ(Listed().count(start_ + "notes.jpg"), 1u);

    // A folder made elsewhere, full, moved in: its pictures come with it. A folder
    // named like a picture is walked, never listed.
    elsewhere_.AddFile("full\\e.jpg", "x");
    elsewhere_.AddFile("full\\photos.jpg\\f.jpg", "x");
    ASSERT_TRUE(Move(elsewhere_.Path() + "\\full", dir_.Path() + "\\full"));
    ExpectListFollows("a folder moved in");
    EXPECT_EQ(Listed().count(start_ + "full\\photos.jpg\\f.jpg"), 1u);

    ASSERT_TRUE(Move(dir_.Path() + "\\old", dir_.Path() + "\\new"));
    ExpectListFollows("a renamed folder");
    EXPECT_EQ(Listed().count(start_ + "new\\b.bmp"), 1u);

    ASSERT_TRUE(Move(dir_.Path() + "\\full", elsewhere_.Path() + "\\full"));
    testing_support::RemoveTree(dir_.Path() + "\\sub");
    ExpectListFollows("folders moved out and removed");
    EXPECT_EQ(Listed(), (std::multiset<std::string>{start_ + "notes.jpg", start_ + "new\\b.bmp"}));
}

// The system's formats, switched on here, on the thread that makes the watch (it runs
// COM, as the window thread does), before the watch starts: the watch's worker, a
// thread that never starts COM, lists the pictures of those formats that arrive,
// through a notice, a new folder's walk and a whole walk after an overflow alike. A
// worker that asked the system for the decoders itself would find none, and list only
// JPEG and BMP files for the rest of the run. Off, it lists none of them.
TEST_F(FolderWatchTest, TheSystemFormatsAskedBeforeTheWatchStartsAreTheWorkers) {
    struct Case {
        const char* name;
        bool systemFormats;
        DWORD bufferBytes;  // below one notification record: every read overflows
    } cases[] = {{"on, notices", true, 64 * 1024}, {"on, whole walks", true, 16}, {"off", false, 64 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        watch_.reset();
        list_.Clear();
        start_ = dir_.Path() + "\\" + c.name + "\\";
        dir_.AddFile(std::string(c.name) + "\\a.jpg", "x");
        dir_.AddFile(std::string(c.name) + "\\b.png", "x");
        formats_ = graphics::PictureFormats().WithSystemFormats(c.systemFormats);
        ASSERT_EQ(formats_.SystemExtensions().empty(), !c.systemFormats);
        Watch({.bufferBytes = c.bufferBytes});
        ASSERT_TRUE(watch_->Watching());

        for (const char* name : {"c.png", "d.GIF", "new\\e.tif", "f.xyz", "g.bmp"})
            dir_.AddFile(std::string(c.name) + "\\" + name, "x");
        ExpectListFollows("pictures of every kind added");
        std::multiset<std::string> expected{start_ + "a.jpg", start_ + "g.bmp"};
        if (c.systemFormats)
            for (const char* name : {"b.png", "c.png", "d.GIF", "new\\e.tif"}) expected.insert(start_ + name);
        EXPECT_EQ(Listed(), expected);
        EXPECT_EQ(watch_->Rewalks() > 0, c.bufferBytes < 64);
    }
}

// Thousands of files at once through a buffer too small for them: the worker walks
// the tree again, and the list ends with every one of them once.
TEST_F(FolderWatchTest, AnOverflowedBufferMeansOneWholeWalk) {
    dir_.AddFile("first.jpg", "x");
    // Smaller than one notification record: every read overflows.
    Watch({.bufferBytes = 16});
    for (int i = 0; i < 2000; ++i) dir_.AddFile("many\\picture_with_a_long_name_" + std::to_string(i) + ".jpg", "x");
    ExpectListFollows("2000 files");
    EXPECT_EQ(list_.Count(), 2001);
    EXPECT_GE(watch_->Rewalks(), 1);
    // Batched: far fewer than one per file.
    EXPECT_LT(batches_, 300);
}

// A large burst of changes, once it settles, is checked by one whole walk, which finds
// what the system did not report: here a picture added behind a link, whose target
// the system does not watch. A small burst walks nothing.
TEST_F(FolderWatchTest, ASettledLargeBurstIsCheckedByOneWholeWalk) {
    ASSERT_TRUE(testing_support::MakeDirectoryLink(dir_.Path() + "\\linked", elsewhere_.AddDir("target")));
    Watch({.settleWalkAfter = 50, .settleMilliseconds = 300});
    for (int i = 0; i < 20; ++i) dir_.AddFile("small\\p" + std::to_string(i) + ".jpg", "x");
    ExpectListFollows("a small burst");
    testing_support::PumpMessagesFor(600);
    EXPECT_EQ(watch_->Rewalks(), 0);

    elsewhere_.AddFile("target\\unreported.jpg", "x");
    for (int i = 0; i < 60; ++i) dir_.AddFile("large\\p" + std::to_string(i) + ".jpg", "x");
    ExpectListFollows("a large burst and a picture behind the link");
    EXPECT_EQ(Listed().count(start_ + "linked\\unreported.jpg"), 1u);
    testing_support::PumpMessagesFor(600);
    EXPECT_EQ(watch_->Rewalks(), 1);
    EXPECT_EQ(list_.Count(), 81);
    RemoveDirectoryW(base::Widen(dir_.Path() + "\\linked").c_str());
    DeleteFileW(base::Widen(dir_.Path() + "\\linked").c_str());
}

// Files pouring into folders that have just arrived, from another thread, while the
// worker walks each folder on its arrival: the walk may come before most of them, and
// the system may never report the ones made before it watched the new folder (Wine
// under load drops them). Each arrived folder is walked again once the changes have
// settled, and every file is listed once, without a whole walk.
TEST_F(FolderWatchTest, FilesMadeInAFolderThatJustArrivedAreListed) {
    Watch({.settleMilliseconds = 300});
    for (int round = 0; round < 6; ++round) {
        const std::string folder = "arrived" + std::to_string(round);
        std::atomic<bool> filled{false};
        std::thread filler([&] {
            dir_.AddDir(folder + "\\inner");
            // A little later each round, so that the worker's walk meets the files at
            // another point of their making.
            Sleep(static_cast<DWORD>(round * 3));
            for (int i = 0; i < 30; ++i) {
                dir_.AddFile(folder + "\\p" + std::to_string(i) + ".jpg", "x");
                dir_.AddFile(folder + "\\inner\\q" + std::to_string(i) + ".bmp", "x");
            }
            filled = true;
        });
        EXPECT_TRUE(PumpMessagesUntil([&] { return filled.load(); }));
        filler.join();
    }
    ExpectListFollows("files made while their new folders were walked");
    EXPECT_EQ(list_.Count(), 6 * 60);
    EXPECT_EQ(watch_->Rewalks(), 0);
}

// A folder that arrives as a link: the system does not report what is added behind
// it, so only the walk made once things settled after its arrival finds the
// pictures added there after its first walk. One walk of that folder, not a whole walk.
TEST_F(FolderWatchTest, AFolderThatArrivedIsWalkedAgainOnceThingsSettle) {
    dir_.AddFile("a.jpg", "x");
    const std::string target = elsewhere_.AddDir("target");
    elsewhere_.AddFile("target\\first.jpg", "x");
    // A settle long enough for the pictures below to come before the second walk, on a
    // busy machine too.
    Watch({.settleMilliseconds = 3000});
    ASSERT_EQ(list_.Count(), 1);
    ASSERT_TRUE(testing_support::MakeDirectoryLink(dir_.Path() + "\\linked", target));
    // As soon as the folder's first walk is listed, more comes behind the link.
    EXPECT_TRUE(PumpMessagesUntil([&] { return list_.Count() == 2; }));
    elsewhere_.AddFile("target\\second.jpg", "x");
    elsewhere_.AddFile("target\\deeper\\third.bmp", "x");
    ExpectListFollows("pictures added behind a link that arrived");
    EXPECT_EQ(Listed(),
              (std::multiset<std::string>{start_ + "a.jpg", start_ + "linked\\first.jpg", start_ + "linked\\second.jpg",
                                          start_ + "linked\\deeper\\third.bmp"}));
    EXPECT_EQ(watch_->Rewalks(), 0);
    RemoveDirectoryW(base::Widen(dir_.Path() + "\\linked").c_str());
    DeleteFileW(base::Widen(dir_.Path() + "\\linked").c_str());
}

// The folder goes (moved away): the list empties and the watch stops; it comes back:
// walked whole and watched again. (A folder deleted while watched stays until the
// watch lets it go: under Wine it is still there, emptied; Windows reports it gone.
// Either way its pictures leave the list.)
TEST_F(FolderWatchTest, AFolderThatGoesIsWatchedAgainOnceItIsBack) {
    TempDir parent;
    start_ = parent.AddDir("shown") + "\\";
    parent.AddFile("shown\\a.jpg", "x");
    Watch();
    ASSERT_EQ(list_.Count(), 1);
    ASSERT_TRUE(Move(parent.Path() + "\\shown", elsewhere_.Path() + "\\shown"));
    EXPECT_TRUE(PumpMessagesUntil([&] { return !watch_->Watching() && list_.Count() == 0; }));

    elsewhere_.AddFile("shown\\b.jpg", "x");
    elsewhere_.AddFile("shown\\c\\d.bmp", "x");
    ASSERT_TRUE(Move(elsewhere_.Path() + "\\shown", parent.Path() + "\\shown"));
    ExpectListFollows("back with other pictures");
    EXPECT_EQ(list_.Count(), 3);
    EXPECT_TRUE(watch_->Watching());
    parent.AddFile("shown\\e.jpg", "x");
    ExpectListFollows("watched again");
    EXPECT_EQ(list_.Count(), 4);

    testing_support::RemoveTree(parent.Path() + "\\shown");
    EXPECT_TRUE(PumpMessagesUntil([&] { return list_.Count() == 0; }));
}

}  // namespace
