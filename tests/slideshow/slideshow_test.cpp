// The slideshow without a window: the countdown, the pick, the round, the history,
// the exclusions and the watched folder's changes, over real folders and files.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/wide_path.h"
#include "desktop_values.h"
#include "slideshow/random_pick.h"
#include "slideshow/slideshow.h"
#include "test_support.h"

namespace testing_support {
namespace {

using slideshow::ListChange;
using slideshow::Slideshow;
using slideshow::SlideshowOptions;

class SlideshowRules : public testing::Test {
protected:
    SlideshowRules() {
        for (int i = 0; i < 5; ++i)
            pictures_.push_back(folder_.AddFile("p" + std::to_string(i) + ".bmp", SolidBmp(2, 2, 0)));
    }

    // A slideshow of the folder, walked as at start-up, with the first change due at
    // the next tick.
    Slideshow& Start(const SlideshowOptions& options = {}, const std::optional<settings::StoredRound>& kept = {},
                     bool pickAhead = false) {
        slideshow::SlideshowEvents events;
        events.pictureChosen = [this](const slideshow::PictureSet& pictures) {
            for (const std::string& path : pictures)
                if (path == failing_) throw std::runtime_error("cannot show " + path);
            chosen_.push_back(pictures.at(0));
            chosenSets_.push_back(pictures);
        };
        events.listChanged = [this](ListChange change) { changes_.push_back(change); };
        events.nextChosen = [this](const slideshow::PictureSet& pictures) { nexts_.push_back(pictures); };
        events.walkRunning = [this] { ++walkTurns_; };
        events.userBusy = [this] { return busy_; };
        show_ = std::make_unique<Slideshow>(exclusions_.Path() + "\\excluded.txt", events);
        show_->SetClock([this] { return second_; });
        show_->LoadOptions(options);
        show_->SetFolder(folder_.Path());
        show_->SetPickAhead(pickAhead);
        show_->StartUpWalk(kept);
        show_->SetCountdown(1);
        return *show_;
    }
    // How many ticks made a change.
    int ChangesOver(int ticks) {
        const std::size_t before = chosen_.size();
        for (int i = 0; i < ticks; ++i) show_->Tick();
        return static_cast<int>(chosen_.size() - before);
    }

    TempDir folder_;
    TempDir exclusions_;
    std::vector<std::string> pictures_;
    std::time_t second_ = 0;
    bool busy_ = false;
    std::string failing_;
    std::vector<std::string> chosen_;  // the first picture of each change
    std::vector<slideshow::PictureSet> chosenSets_;
    std::vector<ListChange> changes_;
    std::vector<slideshow::PictureSet> nexts_;  // each pick ahead told
    int walkTurns_ = 0;
    std::unique_ptr<Slideshow> show_;
};

TEST_F(SlideshowRules, TheStartUpWalkListsTheFolderAndWaitsForTheFirstChange) {
    Slideshow& show = Start();
    EXPECT_EQ(show.List().Count(), 5);
    EXPECT_GT(walkTurns_, 0);  // the owner had its turn during the walk
    EXPECT_TRUE(changes_.empty());
    show.StartUpWalk(std::nullopt);
    EXPECT_EQ(show.Countdown(), Slideshow::kFirstChangeAfter);
    EXPECT_EQ(ChangesOver(Slideshow::kFirstChangeAfter - 1), 0);
    EXPECT_EQ(ChangesOver(1), 1);
}

// A change falls due when the countdown reaches one; intervals of one or less change
// at every tick, the largest counts down from the top.
TEST_F(SlideshowRules, TheCountdownOfEveryInterval) {
    Slideshow& show = Start();
    struct Case {
        int interval, ticks, changes, countdownAfter;
    } cases[] = {
        {1, 5, 5, 1},
        {0, 5, 5, 0},
        {-3, 5, 5, -3},
        {INT_MIN + 1, 5, 5, INT_MIN + 1},
        {INT_MIN, 5, 5, INT_MIN},
        {3, 2, 0, 1},
        {3, 9, 3, 3},
        {INT_MAX, 3, 0, INT_MAX - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        show.SetInterval(c.interval);
        EXPECT_EQ(show.Countdown(), c.interval);
        EXPECT_EQ(ChangesOver(c.ticks), c.changes);
        EXPECT_EQ(show.Countdown(), c.countdownAfter);
    }
}

TEST_F(SlideshowRules, ABusyUserHoldsTheCountdownOnlyWhenAsked) {
    for (bool wait : {false, true}) {
        SCOPED_TRACE(wait);
        SlideshowOptions options;
        options.waitWhileBusy = wait;
        Slideshow& show = Start(options);
        show.SetInterval(3);
        busy_ = true;
        EXPECT_EQ(ChangesOver(6), wait ? 0 : 2);
        EXPECT_EQ(show.Countdown(), 3);
        busy_ = false;
        EXPECT_EQ(ChangesOver(3), 1);
    }
}

// The same clock second picks the same index; the pick is the designed generator's.
TEST_F(SlideshowRules, ThePickFollowsTheClockSecond) {
    Slideshow& show = Start();
    for (std::time_t second : {0, 1, 2, 1700000000}) {
        SCOPED_TRACE(second);
        second_ = second;
        slideshow::RandomPick designed([second] { return second; });
        designed.ReseedFromClock();
        const std::string expected = show.List()[designed.RandomBelow(5)];
        show.PickNew();
        EXPECT_EQ(show.Current(), expected);
        EXPECT_EQ(chosen_.back(), expected);
    }
}

TEST_F(SlideshowRules, AnEmptyListChoosesNothing) {
    TempDir empty;
    Slideshow& show = Start();
    show.SetFolder(empty.Path());
    show.WalkAgain();
    EXPECT_EQ(show.List().Count(), 0);
    EXPECT_EQ(changes_, std::vector<ListChange>{ListChange::Relisted});
    show.SetInterval(2);
    EXPECT_EQ(ChangesOver(4), 0);
    EXPECT_EQ(show.Countdown(), 2);  // re-armed at each change that found nothing
    show.StepForward();
    show.StepBack();
    EXPECT_TRUE(chosen_.empty());
}

// Without repeats every picture comes once a round, whatever the clock says.
TEST_F(SlideshowRules, ARoundShowsEveryPictureOnce) {
    SlideshowOptions options;
    options.noRepeats = true;
    Slideshow& show = Start(options);
    show.SetInterval(1);
    EXPECT_EQ(ChangesOver(10), 10);
    EXPECT_EQ(std::set<std::string>(chosen_.begin(), chosen_.begin() + 5),
              std::set<std::string>(pictures_.begin(), pictures_.end()));
    EXPECT_EQ(std::set<std::string>(chosen_.begin() + 5, chosen_.end()),
              std::set<std::string>(pictures_.begin(), pictures_.end()));
    EXPECT_TRUE(show.Round().Started());
}

// A kept round goes on only for its folder (in any spelling), its count and its list.
TEST_F(SlideshowRules, AKeptRoundGoesOnOnlyForItsList) {
    SlideshowOptions options;
    options.noRepeats = true;
    Slideshow& first = Start(options);
    first.PickNew();
    first.PickNew();
    const std::optional<settings::StoredRound> kept = first.RoundToKeep();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(first.RoundToForget());
    EXPECT_EQ(kept->position, 2);
    const std::vector<std::string> firstTwo = chosen_;

    struct Case {
        const char* what;
        std::function<void(settings::StoredRound&)> edit;
        bool resumed;
    } cases[] = {
        {"as kept", [](settings::StoredRound&) {}, true},
        {"the folder with a final separator", [](settings::StoredRound& r) { r.folder += "\\"; }, true},
        {"another folder", [](settings::StoredRound& r) { r.folder += "x"; }, false},
        {"another count", [](settings::StoredRound& r) { ++r.count; }, false},
        {"another list", [](settings::StoredRound& r) { *r.list ^= 1; }, false},
        {"no list", [](settings::StoredRound& r) { r.list.reset(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings::StoredRound round = *kept;
        c.edit(round);
        chosen_.clear();
        Slideshow& again = Start(options, round);
        EXPECT_EQ(again.Round().Started(), c.resumed);
        if (c.resumed) {
            EXPECT_EQ(again.Round().Position(), 2);
            again.PickNew();
            again.PickNew();
            again.PickNew();
            std::set<std::string> all(firstTwo.begin(), firstTwo.end());
            all.insert(chosen_.begin(), chosen_.end());
            EXPECT_EQ(all.size(), 5u);  // the rest of the same round
        }
    }
    SlideshowOptions random;
    Slideshow& withRepeats = Start(random, kept);
    EXPECT_FALSE(withRepeats.Round().Started());
    withRepeats.PickNew();
    EXPECT_FALSE(withRepeats.RoundToKeep());
}

TEST_F(SlideshowRules, BackAndForthWalkThePicksAndReArmTheCountdown) {
    SlideshowOptions options;
    options.noRepeats = true;  // three different ones
    Slideshow& show = Start(options);
    for (int i = 0; i < 3; ++i) show.PickNew();
    const std::vector<std::string> picked = chosen_;
    show.SetInterval(9);
    show.SetCountdown(2);
    show.StepBack();
    EXPECT_EQ(show.Current(), picked[1]);
    EXPECT_EQ(show.Countdown(), 9);
    show.StepBack();
    show.StepBack();  // nothing older: it stays
    EXPECT_EQ(show.Current(), picked[0]);
    RemovePath(picked[1]);
    show.SetCountdown(2);
    show.StepForward();  // the picture gone is passed over
    EXPECT_EQ(show.Current(), picked[2]);
    EXPECT_EQ(show.Countdown(), 9);
    const std::size_t historyBefore = show.History().Size();
    show.StepForward();                            // forward of the newest: a new pick
    EXPECT_EQ(chosen_.size(), picked.size() + 4);  // two back, one forward, one new
    EXPECT_EQ(show.History().Size(), historyBefore + 1);
}

// A picture its owner cannot show is still the one chosen, but stays out of the
// history; the countdown was re-armed before.
TEST_F(SlideshowRules, APictureThatCannotBeShownStaysOutOfTheHistory) {
    Slideshow& show = Start();
    show.SetInterval(5);
    show.SetCountdown(1);
    failing_ = pictures_[0];
    for (std::size_t i = 1; i < pictures_.size(); ++i) RemovePath(pictures_[i]);
    show.WalkAgain();
    ASSERT_EQ(show.List().Count(), 1);
    EXPECT_THROW(show.Tick(), std::runtime_error);
    EXPECT_EQ(show.Current(), failing_);
    EXPECT_EQ(show.Countdown(), 5);
    EXPECT_EQ(show.History().Size(), 0u);
}

TEST_F(SlideshowRules, AnExcludedPictureLeavesTheListTheHistoryAndTheRound) {
    SlideshowOptions options;
    options.noRepeats = true;
    Slideshow& show = Start(options);
    show.PickNew();
    const std::string excluded = show.Current();
    changes_.clear();
    show.ExcludeCurrent();
    EXPECT_EQ(show.ExcludedCount(), 1);
    EXPECT_EQ(show.List().Count(), 4);
    for (int i = 0; i < show.List().Count(); ++i) EXPECT_NE(show.List()[i], excluded);
    EXPECT_EQ(changes_, std::vector<ListChange>{ListChange::Relisted});
    EXPECT_NE(show.Current(), excluded);  // the next was picked
    EXPECT_EQ(show.Round().Count(), 4);   // a new round over the four left
    for (std::size_t i = 0; i < show.History().Size(); ++i)
        EXPECT_EQ(std::count(show.History()[i].begin(), show.History()[i].end(), excluded), 0);

    // The next walk, and the next run, leave it out too.
    show.WalkAgain();
    EXPECT_EQ(show.List().Count(), 4);
    Slideshow& next = Start(options);
    EXPECT_EQ(next.List().Count(), 4);
    next.ReturnExcluded();
    next.WalkAgain();
    EXPECT_EQ(next.List().Count(), 5);
}

TEST_F(SlideshowRules, AWatchedFolderMergesWhatComesAndGoes) {
    SlideshowOptions options;
    options.watchFolder = true;
    options.noRepeats = true;
    Slideshow& show = Start(options);
    ASSERT_NE(show.Watch(), nullptr);
    show.PickNew();
    ASSERT_TRUE(PumpMessagesUntil([&] { return show.Watch()->Watching(); }));
    changes_.clear();
    folder_.AddFile("new.bmp", SolidBmp(2, 2, 0));
    ASSERT_TRUE(PumpMessagesUntil([&] { return show.List().Count() == 6; }));
    EXPECT_EQ(changes_.front(), ListChange::Merged);
    EXPECT_EQ(show.Round().Count(), 6);  // the newcomer joins the round
    EXPECT_TRUE(show.RoundToForget());   // no longer the seed's order: not kept

    show.Stop();
    EXPECT_EQ(show.Watch(), nullptr);
    EXPECT_EQ(show.List().Count(), 6);
}

TEST_F(SlideshowRules, APictureGoneFromAWatchedFolderIsPassedOverAtItsPick) {
    SlideshowOptions options;
    options.watchFolder = true;
    Slideshow& show = Start(options);
    ASSERT_TRUE(PumpMessagesUntil([&] { return show.Watch()->Watching(); }));
    // Every picture but one leaves behind the watch's back: each pick that finds its
    // picture gone takes it out, and the one left is chosen.
    for (std::size_t i = 1; i < pictures_.size(); ++i) DeleteFileW(base::WidePath(pictures_[i]).c_str());
    show.PickNew();
    EXPECT_EQ(show.Current(), pictures_[0]);
    EXPECT_EQ(chosen_, std::vector<std::string>{pictures_[0]});
}

// With a picture for each monitor, a change picks that many: different ones while the
// list has enough, in the round's order without repeats.
TEST_F(SlideshowRules, AChangeForSeveralMonitorsPicksOneForEach) {
    for (bool noRepeats : {false, true}) {
        for (std::size_t count : {2u, 3u, 5u, 7u}) {
            SCOPED_TRACE(testing::Message() << "no repeats " << noRepeats << ", " << count << " monitors");
            SlideshowOptions options;
            options.noRepeats = noRepeats;
            Slideshow& show = Start(options);
            show.SetPicturesPerChange(count);
            chosenSets_.clear();
            for (std::time_t second : {0, 7, 1700000000}) {
                second_ = second;
                show.PickNew();
            }
            ASSERT_EQ(chosenSets_.size(), 3u);
            for (const slideshow::PictureSet& set : chosenSets_) {
                ASSERT_EQ(set.size(), count);
                const std::set<std::string> different(set.begin(), set.end());
                EXPECT_EQ(different.size(), std::min<std::size_t>(count, 5));
            }
            EXPECT_EQ(show.CurrentSet(), chosenSets_.back());
            EXPECT_EQ(show.Current(), chosenSets_.back().front());
            EXPECT_EQ(show.History().Size(), 3u);
            if (noRepeats && count <= 5) {
                // The first round (seeded from second 0) gives its five in its order,
                // change after change.
                const std::vector<int> order = slideshow::ShuffledOrder(5, 0);
                std::vector<std::string> shown;
                for (const slideshow::PictureSet& set : chosenSets_) shown.insert(shown.end(), set.begin(), set.end());
                for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(shown[i], show.List()[order[i]]) << i;
            }
        }
    }
}

TEST_F(SlideshowRules, SeveralMonitorsStepAndExcludeTogether) {
    Slideshow& show = Start();
    show.SetPicturesPerChange(3);
    show.PickNew();
    show.PickNew();
    ASSERT_EQ(chosenSets_.size(), 2u);
    show.StepBack();
    EXPECT_EQ(show.CurrentSet(), chosenSets_[0]);
    show.StepForward();
    EXPECT_EQ(show.CurrentSet(), chosenSets_[1]);
    // Fewer monitors from the next change on: what is shown stays.
    show.SetPicturesPerChange(0);
    EXPECT_EQ(show.PicturesPerChange(), 1u);
    EXPECT_EQ(show.CurrentSet().size(), 3u);
    show.SetPicturesPerChange(3);
    // The third monitor's picture leaves; a whole new change follows.
    const std::string excluded = show.CurrentSet()[2];
    show.ExcludeCurrent(2);
    EXPECT_EQ(show.ExcludedCount(), 1);
    EXPECT_EQ(show.List().Count(), 4);
    EXPECT_EQ(show.CurrentSet().size(), 3u);
    EXPECT_EQ(std::count(show.CurrentSet().begin(), show.CurrentSet().end(), excluded), 0);
    for (std::size_t i = 0; i < show.History().Size(); ++i)
        EXPECT_EQ(std::count(show.History()[i].begin(), show.History()[i].end(), excluded), 0);
    show.ExcludeCurrent(3);  // no such monitor: nothing
    EXPECT_EQ(show.ExcludedCount(), 1);
}

TEST_F(SlideshowRules, AfterTheStopNothingChanges) {
    SlideshowOptions options;
    options.watchFolder = true;
    Slideshow& show = Start(options);
    show.PickNew();
    const std::string shown = show.Current();
    show.Stop();
    show.PickNew();
    show.StepBack();
    show.StepForward();
    show.ExcludeCurrent();
    show.Tick();
    show.WalkAgain();
    EXPECT_EQ(chosen_.size(), 1u);
    EXPECT_EQ(show.Current(), shown);
    EXPECT_EQ(show.ExcludedCount(), 0);
    EXPECT_EQ(show.List().Count(), 5);
    EXPECT_EQ(show.Watch(), nullptr);
}

// ---- the pick ahead ----

// The designed pick of one of n pictures at a clock second.
int PickAt(std::time_t second, int n) {
    slideshow::RandomPick designed([second] { return second; });
    designed.ReseedFromClock();
    return designed.RandomBelow(n);
}

// Each new pick is made one change early, at the second of the change before it (or
// of the start-up walk's end), and told; the change then shows it.
TEST_F(SlideshowRules, ThePickAheadIsMadeOneChangeEarly) {
    std::time_t t = 0;
    while (t < 100 && (PickAt(t, 5) == PickAt(t + 1, 5) || PickAt(t + 1, 5) == PickAt(t + 2, 5))) ++t;
    ASSERT_LT(t, 100);
    second_ = t;
    Slideshow& show = Start({}, {}, true);
    const std::string first = show.List()[PickAt(t, 5)];
    ASSERT_EQ(nexts_.size(), 1u);
    EXPECT_EQ(nexts_.back(), slideshow::PictureSet{first});
    EXPECT_EQ(show.Next(), nexts_.back());
    EXPECT_TRUE(chosen_.empty());

    second_ = t + 1;
    show.Tick();
    EXPECT_EQ(chosen_, std::vector<std::string>{first});  // the second before's pick
    EXPECT_EQ(show.Next(), slideshow::PictureSet{show.List()[PickAt(t + 1, 5)]});
    EXPECT_EQ(nexts_.back(), show.Next());
    second_ = t + 2;
    show.PickNew();
    EXPECT_EQ(chosen_.back(), show.List()[PickAt(t + 1, 5)]);
    EXPECT_EQ(show.History().Size(), 2u);
    // Switched off, a pick is the clock's now again.
    show.SetPickAhead(false);
    EXPECT_TRUE(nexts_.back().empty());
    show.PickNew();
    EXPECT_EQ(chosen_.back(), show.List()[PickAt(t + 2, 5)]);
}

// Whatever changes the answer picks ahead again (and tells it); the stop drops it.
TEST_F(SlideshowRules, WhateverChangesTheAnswerPicksAheadAgain) {
    struct Case {
        const char* name;
        std::function<void(Slideshow&)> change;
        std::function<void(Slideshow&, const slideshow::PictureSet&)> expect;
    };
    const auto pickOf = [](Slideshow& show, std::time_t second) {
        return slideshow::PictureSet{show.List()[PickAt(second, show.List().Count())]};
    };
    const Case cases[] = {
        {"the clock", [](Slideshow& show) { show.SetClock([] { return std::time_t(1700000000); }); },
         [&](Slideshow& show, const slideshow::PictureSet& next) { EXPECT_EQ(next, pickOf(show, 1700000000)); }},
        {"an exclusion", [](Slideshow& show) { show.ExcludeCurrent(); },
         [&](Slideshow& show, const slideshow::PictureSet& next) {
             EXPECT_EQ(show.List().Count(), 4);
             EXPECT_EQ(next, pickOf(show, 0));
         }},
        {"a new walk",
         [this](Slideshow& show) {
             folder_.AddFile("p5.bmp", SolidBmp(2, 2, 0));
             show.WalkAgain();
         },
         [&](Slideshow& show, const slideshow::PictureSet& next) {
             EXPECT_EQ(changes_.back(), ListChange::Relisted);
             EXPECT_EQ(next, pickOf(show, 0));
         }},
        {"no repeats",
         [](Slideshow& show) {
             SlideshowOptions options;
             options.noRepeats = true;
             show.SetOptions(options);
         },
         [&](Slideshow& show, const slideshow::PictureSet& next) {
             EXPECT_EQ(next.size(), 1u);
             EXPECT_FALSE(show.Round().Started()) << "the round waits for the change";
         }},
        {"pictures per change", [](Slideshow& show) { show.SetPicturesPerChange(2); },
         [&](Slideshow&, const slideshow::PictureSet& next) {
             ASSERT_EQ(next.size(), 2u);
             EXPECT_NE(next[0], next[1]);
         }},
        {"the stop", [](Slideshow& show) { show.Stop(); },
         [&](Slideshow&, const slideshow::PictureSet& next) { EXPECT_TRUE(next.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        second_ = 0;
        Slideshow& show = Start({}, {}, true);
        show.PickNew();
        const std::size_t told = nexts_.size();
        c.change(show);
        ASSERT_GT(nexts_.size(), told);
        EXPECT_EQ(nexts_.back(), show.Next());
        c.expect(show, nexts_.back());
        // The change shows what was told.
        if (!show.Next().empty()) {
            const slideshow::PictureSet next = show.Next();
            show.PickNew();
            EXPECT_EQ(chosenSets_.back(), next);
        }
    }
}

// Picked ahead, a round without repeats shows the same pictures in the same order,
// and the round kept at exit stands where the pictures shown leave it.
TEST_F(SlideshowRules, ThePickAheadKeepsTheRoundOfThePicturesShown) {
    SlideshowOptions options;
    options.noRepeats = true;
    std::vector<std::vector<std::string>> runs;
    std::vector<std::uint32_t> positions;
    for (bool ahead : {false, true}) {
        chosen_.clear();
        Slideshow& show = Start(options, {}, ahead);
        for (int i = 0; i < 3; ++i) show.PickNew();
        runs.push_back(chosen_);
        ASSERT_TRUE(show.RoundToKeep().has_value());
        positions.push_back(static_cast<std::uint32_t>(show.RoundToKeep()->position));
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(positions[0], 3u);
    EXPECT_EQ(positions[1], 3u);
}

// A picture picked ahead that has gone from a watched folder by its turn is taken out
// there and the change picked anew, as a pick made then would.
TEST_F(SlideshowRules, APictureGoneBeforeItsTurnIsPassedOverAsEver) {
    SlideshowOptions options;
    options.watchFolder = true;
    Slideshow& show = Start(options, {}, true);
    ASSERT_TRUE(PumpMessagesUntil([&] { return show.Watch()->Watching(); }));
    ASSERT_FALSE(show.Next().empty());
    // Only one picture stays, not the one picked ahead.
    const std::string kept = pictures_[0] == show.Next().front() ? pictures_[1] : pictures_[0];
    for (const std::string& picture : pictures_)
        if (picture != kept) DeleteFileW(base::WidePath(picture).c_str());
    show.PickNew();
    EXPECT_EQ(show.Current(), kept);
    EXPECT_EQ(chosen_, std::vector<std::string>{kept});
}

}  // namespace
}  // namespace testing_support
