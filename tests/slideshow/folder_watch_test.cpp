// The living folder: the merge of found changes into the picture list, and the watch
// on a real folder tree under Wine, its worker and its messages.
#include "slideshow/folder_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "slideshow/scan_folder.h"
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
        {"a gone file leaves", {Change(Kind::Gone, start[0])}, {start[1], start[2], start[3]}, true},
        {"a gone folder takes what lies below it, not its namesake's neighbour",
         {Change(Kind::Gone, "C:\\p\\\\sub")},
         {start[0], start[2]},
         true},
        {"a gone path that was never listed changes nothing", {Change(Kind::Gone, "C:\\p\\\\zz.jpg")}, start, false},
        {"gone, then back: listed again at the end",
         {Change(Kind::Gone, start[0]), Change(Kind::Listed, start[0])},
         {start[1], start[2], start[3], start[0]},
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

// ---- the watch on a real tree ----------------------------------------------------

class FolderWatchTest : public testing::Test {
protected:
    // The list as the program keeps it: walked first, then the watch's changes.
    void Watch(const slideshow::FolderWatchTuning& tuning = {}) {
        watch_ = std::make_unique<FolderWatch>(
            start_,
            [this](std::vector<FolderChange>& changes) {
                ++batches_;
                slideshow::MergeFolderChanges(list_, changes, [](const std::string&) { return false; });
            },
            false, tuning);
        slideshow::ScanFolder(start_, list_);
    }
    // What a fresh walk lists now, in any order.
    std::multiset<std::string> Walked() const {
        PictureList walked;
        slideshow::ScanFolder(start_, walked);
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
    PictureList list_;
    std::unique_ptr<FolderWatch> watch_;
    int batches_ = 0;
};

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
