// The round without repeats and the history of pictures shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "slideshow/history.h"
#include "slideshow/random_pick.h"
#include "slideshow/shuffle.h"

namespace {

using slideshow::PictureHistory;
using slideshow::PictureSet;
using slideshow::ShuffledOrder;
using slideshow::ShuffledRound;

std::vector<int> Identity(int n) {
    std::vector<int> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

TEST(Shuffle, EveryIndexOnceAndTheSameOrderFromTheSameSeed) {
    for (int count : {1, 2, 7, 100, 1000}) {
        for (std::uint32_t seed : {0u, 1u, 1700000000u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << count << " from " << seed);
            std::vector<int> order = ShuffledOrder(count, seed);
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, Identity(count));
            EXPECT_EQ(ShuffledOrder(count, seed), order);
        }
    }
    EXPECT_TRUE(ShuffledOrder(0, 5).empty());
    EXPECT_TRUE(ShuffledOrder(-3, 5).empty());
}

// Fisher-Yates from the back: the last place takes RandomBelow(count), swapped with
// the index drawn, and so on down; a generator reseeded from the same second draws the
// same indices, so the first swap is known.
TEST(Shuffle, FisherYatesWithTheProgramsGenerator) {
    const int count = 10;
    slideshow::RandomPick generator;
    generator.Reseed(42);
    int first = generator.RandomBelow(count);
    std::vector<int> order = ShuffledOrder(count, 42);
    EXPECT_EQ(order[count - 1], first);
    // Seconds next to each other give different orders: the seed is the clock's second.
    std::set<std::vector<int>> orders;
    for (std::uint32_t s = 1700000000u; s < 1700000020u; ++s) orders.insert(ShuffledOrder(count, s));
    EXPECT_GT(orders.size(), 15u);
}

TEST(Shuffle, ReseedIsTheClocksReseed) {
    slideshow::RandomPick pick([] { return std::time_t(1234567); });
    EXPECT_EQ(pick.ClockSecond(), 1234567u);
    pick.ReseedFromClock();
    int fromClock = pick.RandomBelow(1000000);
    pick.Reseed(1234567);
    EXPECT_EQ(pick.RandomBelow(1000000), fromClock);
}

TEST(Shuffle, RoundShowsEachOnceThenEndsAndResumesWhereItStood) {
    ShuffledRound round;
    EXPECT_FALSE(round.Started());
    EXPECT_FALSE(round.HasNext(7));
    round.Start(7, 99);
    std::vector<int> shown;
    while (round.HasNext(7)) shown.push_back(round.Next());
    EXPECT_EQ(shown, ShuffledOrder(7, 99));
    EXPECT_EQ(round.Position(), 7);
    EXPECT_FALSE(round.HasNext(7));

    ShuffledRound resumed;
    resumed.Resume(7, 99, 3);
    std::vector<int> rest;
    while (resumed.HasNext(7)) rest.push_back(resumed.Next());
    EXPECT_EQ(rest, std::vector<int>(shown.begin() + 3, shown.end()));
    // Another count is another list: the round has nothing for it.
    resumed.Resume(7, 99, 0);
    EXPECT_FALSE(resumed.HasNext(8));
    // A position the round cannot have starts it over.
    for (int position : {-1, 8, 1000}) {
        resumed.Resume(7, 99, position);
        EXPECT_EQ(resumed.Position(), 0) << position;
    }
    resumed.Reset();
    EXPECT_FALSE(resumed.Started());
}

// A round that follows a changing list: a list of named items kept as the picture
// list keeps it (a new item at the end, the last taking the place of one that
// leaves), changed at random while pictures are drawn. Every item drawn is listed,
// none comes twice in a round, and a round ends only once every item listed has been
// drawn: items that arrive come in the same round, items that leave never come.
TEST(Shuffle, ARoundFollowsTheListThroughArrivalsAndDepartures) {
    using slideshow::ListEdit;
    for (std::uint32_t seed : {1u, 7u, 1700000000u}) {
        SCOPED_TRACE(seed);
        std::vector<int> list;  // item names by index
        int named = 0;
        for (; named < 20; ++named) list.push_back(named);
        ShuffledRound round;
        round.Start(static_cast<int>(list.size()), seed);
        EXPECT_FALSE(round.Adjusted());
        std::set<int> shownThisRound;
        int rounds = 0;
        std::uint32_t state = seed;
        const auto next = [&state](std::uint32_t below) {
            state = state * 1103515245u + 12345u;
            return (state >> 8) % below;
        };
        for (int step = 0; step < 3000; ++step) {
            const std::uint32_t what = next(10);
            if (what < 2) {
                list.push_back(named++);
                round.Follow({ListEdit::Kind::Added, static_cast<int>(list.size()) - 1});
            } else if (what < 4 && list.size() > 1) {
                const int index = static_cast<int>(next(static_cast<std::uint32_t>(list.size())));
                shownThisRound.erase(list[static_cast<size_t>(index)]);
                list[static_cast<size_t>(index)] = list.back();
                list.pop_back();
                round.Follow({ListEdit::Kind::Removed, index});
            } else {
                const int count = static_cast<int>(list.size());
                if (!round.HasNext(count)) {
                    // A new round only when every listed item has come in this one.
                    ASSERT_EQ(shownThisRound.size(), list.size()) << "at step " << step;
                    shownThisRound.clear();
                    ++rounds;
                    round.Start(count, seed + static_cast<std::uint32_t>(step));
                }
                const int index = round.Next();
                ASSERT_GE(index, 0);
                ASSERT_LT(index, count);
                ASSERT_TRUE(shownThisRound.insert(list[static_cast<size_t>(index)]).second)
                    << "item " << list[static_cast<size_t>(index)] << " again at step " << step;
            }
            ASSERT_EQ(round.Count(), static_cast<int>(list.size()));
            ASSERT_EQ(round.Position(), static_cast<int>(shownThisRound.size()));
        }
        EXPECT_GT(rounds, 10);
        EXPECT_TRUE(round.Adjusted());
    }
}

// The edits that do not fit the round end it (it missed one); a round not started
// ignores them; the last item leaving ends it.
TEST(Shuffle, AnEditTheRoundCannotFollowEndsIt) {
    using slideshow::ListEdit;
    struct Case {
        const char* what;
        ListEdit edit;
    } cases[] = {
        {"cleared", {ListEdit::Kind::Cleared, 0}},
        {"added past the end", {ListEdit::Kind::Added, 9}},
        {"added inside", {ListEdit::Kind::Added, 3}},
        {"removed past the end", {ListEdit::Kind::Removed, 5}},
        {"removed before the start", {ListEdit::Kind::Removed, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShuffledRound round;
        round.Start(5, 3);
        round.Next();
        round.Follow(c.edit);
        EXPECT_FALSE(round.Started());
        EXPECT_FALSE(round.Adjusted());
        round.Follow({ListEdit::Kind::Added, 0});
        EXPECT_FALSE(round.Started());
    }
    ShuffledRound one;
    one.Start(1, 3);
    one.Follow({ListEdit::Kind::Removed, 0});
    EXPECT_FALSE(one.Started());
}

// ---- history ---------------------------------------------------------------------

std::vector<std::string> Entries(const PictureHistory& h) {
    std::vector<std::string> v;
    for (size_t i = 0; i < h.Size(); ++i) v.push_back(h[i].at(0));
    return v;
}

TEST(History, BackThenForwardReplaysInOrder) {
    PictureHistory h;
    auto all = [](const std::string&) { return true; };
    EXPECT_FALSE(h.Back(all));
    EXPECT_FALSE(h.Forward(all));
    for (const char* p : {"a", "b", "c"}) h.Add({p});
    EXPECT_EQ(h.Back(all), (PictureSet{"b"}));
    EXPECT_EQ(h.Back(all), (PictureSet{"a"}));
    EXPECT_FALSE(h.Back(all));
    EXPECT_EQ(h.Forward(all), (PictureSet{"b"}));
    EXPECT_EQ(h.Forward(all), (PictureSet{"c"}));
    EXPECT_FALSE(h.Forward(all));
    // A new pick after going back goes after the newest; the walk stands on it.
    EXPECT_EQ(h.Back(all), (PictureSet{"b"}));
    h.Add({"d"});
    EXPECT_EQ(Entries(h), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(h.Back(all), (PictureSet{"c"}));
}

TEST(History, KeepsTheLastHundred) {
    PictureHistory h;
    for (int i = 0; i < 250; ++i) h.Add({std::to_string(i)});
    EXPECT_EQ(h.Size(), PictureHistory::kCapacity);
    EXPECT_EQ(h[0], PictureSet{"150"});
    EXPECT_EQ(h.Position(), 99u);
    int back = 0;
    while (h.Back([](const std::string&) { return true; })) ++back;
    EXPECT_EQ(back, 99);
}

TEST(History, PicturesGoneFromTheDiskArePassedOverAndForgotten) {
    struct Case {
        const char* name;
        std::vector<std::string> gone;
        std::vector<std::string> backs;  // what Back gives until nothing
        std::vector<std::string> left;
    } cases[] = {
        {"one in the middle", {"b"}, {"c", "a"}, {"a", "c", "d"}},
        {"the oldest", {"a"}, {"c", "b"}, {"b", "c", "d"}},
        {"all before", {"a", "b", "c"}, {}, {"d"}},
        {"none", {}, {"c", "b", "a"}, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureHistory h;
        for (const char* p : {"a", "b", "c", "d"}) h.Add({p});
        auto exists = [&](const std::string& p) { return std::find(c.gone.begin(), c.gone.end(), p) == c.gone.end(); };
        std::vector<std::string> backs;
        while (std::optional<PictureSet> p = h.Back(exists)) backs.push_back(p->at(0));
        EXPECT_EQ(backs, c.backs);
        EXPECT_EQ(Entries(h), c.left);
        // Forward again passes the same ones, to the newest.
        std::optional<PictureSet> last;
        while (std::optional<PictureSet> p = h.Forward(exists)) last = p;
        if (!c.backs.empty()) {
            EXPECT_EQ(last, PictureSet{"d"});
        }
    }
    // Gone while walking forward.
    PictureHistory h;
    for (const char* p : {"a", "b", "c"}) h.Add({p});
    auto all = [](const std::string&) { return true; };
    h.Back(all);
    h.Back(all);
    EXPECT_EQ(h.Forward([](const std::string& p) { return p != "b"; }), (PictureSet{"c"}));
    EXPECT_EQ(Entries(h), (std::vector<std::string>{"a", "c"}));
}

TEST(History, ForgetRemovesEveryEntryAndKeepsThePlace) {
    PictureHistory h;
    auto all = [](const std::string&) { return true; };
    for (const char* p : {"a", "x", "b", "x", "c"}) h.Add({p});
    h.Back(all);  // stands on the second "x"
    h.Back(all);  // on "b"
    h.Forget("x");
    EXPECT_EQ(Entries(h), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(h[h.Position()], PictureSet{"b"});
    h.Forget("c");
    h.Forget("b");
    h.Forget("a");
    EXPECT_EQ(h.Size(), 0u);
    EXPECT_EQ(h.Position(), 0u);
}

// A picture excluded in one spelling leaves the history in every other: the walk
// of a stored folder ending in "\" and the walk of the chooser's answer list it
// differently, and the history may hold both.
TEST(History, ForgetTakesEverySpellingOfThePicture) {
    PictureHistory h;
    auto all = [](const std::string&) { return true; };
    for (const char* p :
         {"C:\\Фото\\\\a.jpg", "C:\\Фото\\b.jpg", "C:\\Фото\\a.jpg", "c:\\ФОТО\\A.JPG", "C:\\Фото\\c.jpg"})
        h.Add({p});
    h.Back(all);  // stands on "c:\ФОТО\A.JPG"
    h.Back(all);  // on "C:\Фото\a.jpg"
    h.Back(all);  // on "C:\Фото\b.jpg"
    h.Forget("C:\\Фото\\\\a.jpg");
    EXPECT_EQ(Entries(h), (std::vector<std::string>{"C:\\Фото\\b.jpg", "C:\\Фото\\c.jpg"}));
    EXPECT_EQ(h[h.Position()], PictureSet{"C:\\Фото\\b.jpg"});
    h.Forget("C:\\Фото2\\b.jpg");  // another folder
    EXPECT_EQ(h.Size(), 2u);
}

// Several monitors: an entry is the set one change showed, and it comes back whole.
TEST(History, SetsComeBackWholeAndGoWithAnyOfTheirPictures) {
    PictureHistory h;
    auto all = [](const std::string&) { return true; };
    h.Add({"a", "b", "c"});
    h.Add({"d", "e", "f"});
    h.Add({"g", "b", "h"});
    h.Add({"i", "j", "k"});
    EXPECT_EQ(h.Back(all), (PictureSet{"g", "b", "h"}));
    // A set one of whose pictures is gone cannot be shown as it was: passed over.
    EXPECT_EQ(h.Back([](const std::string& p) { return p != "f"; }), (PictureSet{"a", "b", "c"}));
    EXPECT_EQ(h.Size(), 3u);
    EXPECT_EQ(h.Forward(all), (PictureSet{"g", "b", "h"}));
    // A picture excluded takes every set it was in.
    h.Forget("b");
    ASSERT_EQ(h.Size(), 1u);
    EXPECT_EQ(h[0], (PictureSet{"i", "j", "k"}));
    EXPECT_EQ(h.Position(), 0u);
}

}  // namespace
