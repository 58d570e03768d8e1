#include <gtest/gtest.h>

#include "slideshow/picture_view.h"
#include "slideshow/random_pick.h"

namespace {

using slideshow::PlacePicture;

// The designed pick with the clock at this second: reseeded, then one draw.
int PickAt(std::time_t second, int n) {
    slideshow::RandomPick pick([second] { return second; });
    pick.ReseedFromClock();
    return pick.RandomBelow(n);
}

TEST(RandomPick, KnownSecondsPickKnownItems) {
    EXPECT_EQ(PickAt(0, 0x7FFFFFFF), 346);  // r itself for t = 0
    EXPECT_EQ(PickAt(0, 10), 6);
    EXPECT_EQ(PickAt(1, 10), 9);
    EXPECT_EQ(PickAt(2, 10), 5);
}

TEST(RandomPick, SameSecondSameItemAndEdgeCounts) {
    for (std::time_t t : {std::time_t(1700000000), std::time_t(1800000123), std::time_t(4294967296 + 5)}) {
        SCOPED_TRACE(t);
        int first = PickAt(t, 57);
        EXPECT_EQ(PickAt(t, 57), first);
        EXPECT_GE(first, 0);
        EXPECT_LT(first, 57);
        EXPECT_EQ(PickAt(t, 1), 0);
        EXPECT_EQ(PickAt(t, 0), 0);
    }
    // Only the low 32 bits of the clock count.
    EXPECT_EQ(PickAt(std::time_t(4294967296LL + 2), 10), PickAt(2, 10));
}

TEST(RandomPick, DifferentSecondsSpreadOverTheList) {
    std::vector<int> seen(10, 0);
    for (std::time_t t = 1700000000; t < 1700000200; ++t) ++seen[static_cast<size_t>(PickAt(t, 10))];
    for (int count : seen) EXPECT_GT(count, 5);
}

// The placement table of a 280 × 245 view.
// Each owner's generator and clock are its own: another reseeded, drawn from or given
// another clock meanwhile leaves one's sequence as it was.
TEST(RandomPick, EachOwnerKeepsItsOwnStateAndClock) {
    slideshow::RandomPick pick([] { return std::time_t(0); }), reference;
    reference.Reseed(0);
    pick.ReseedFromClock();
    for (int draw = 0; draw < 5; ++draw) {
        slideshow::RandomPick other([draw] { return std::time_t(1000 + draw); });
        other.ReseedFromClock();
        other.RandomBelow(10);
        other.Reseed(static_cast<std::uint32_t>(draw));
        EXPECT_EQ(pick.RandomBelow(1000000), reference.RandomBelow(1000000)) << draw;
    }
    EXPECT_EQ(pick.ClockSecond(), 0u);
    pick.SetClock([] { return std::time_t(7); });
    EXPECT_EQ(pick.ClockSecond(), 7u);
    const auto now = static_cast<std::uint32_t>(std::time(nullptr));
    EXPECT_LE(reference.ClockSecond() - now, 1u);  // no clock given: the system's
}

TEST(Placement, TableOverBothOptions) {
    struct Case {
        int w, h;
        RECT proportional, centred;
    } cases[] = {
        {800, 600, {0, 0, 280, 210}, {0, 17, 280, 227}}, {600, 800, {0, 0, 183, 245}, {48, 0, 231, 245}},
        {500, 500, {0, 0, 245, 245}, {17, 0, 262, 245}}, {1000, 100, {0, 0, 280, 28}, {0, 108, 280, 136}},
        {300, 290, {0, 0, 253, 245}, {13, 0, 266, 245}}, {100, 50, {0, 0, 280, 140}, {0, 52, 280, 192}},
    };
    auto same = [](RECT a, RECT b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_TRUE(same(PlacePicture(c.w, c.h, 280, 245, {.proportional = true}), c.proportional));
        EXPECT_TRUE(same(PlacePicture(c.w, c.h, 280, 245, {.proportional = true, .center = true}), c.centred));
        for (bool center : {false, true})
            EXPECT_TRUE(same(PlacePicture(c.w, c.h, 280, 245, {.center = center}), RECT{0, 0, 280, 245}));
    }
    // An empty picture fills the view whatever the options.
    EXPECT_TRUE(same(PlacePicture(0, 10, 280, 245, {.proportional = true, .center = true}), RECT{0, 0, 280, 245}));
}

}  // namespace
