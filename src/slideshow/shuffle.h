// A round of a slideshow without repeats: every index of the list once, in an order
// shuffled with Fisher-Yates by the program's own generator (random_pick.h) seeded
// from one clock second, so that the seed alone brings the same order back. A list
// that changes while the round runs changes the round with it (Follow). The round owns
// its generator: it is touched only on the thread of the round's owner (the window
// thread), and never shares the slideshow pick's state.
#pragma once

#include <cstdint>
#include <vector>

#include "slideshow/picture_list.h"
#include "slideshow/random_pick.h"

namespace slideshow {

// The indices 0 to count - 1 in the order the generator, reseeded from the second,
// shuffles them into; empty for a count of 0 or less.
std::vector<int> ShuffledOrder(int count, std::uint32_t seed);

class ShuffledRound {
public:
    // A new round over count items, seeded from the second.
    void Start(int count, std::uint32_t seed);
    // A kept round over count items resumed at its position: the order is shuffled
    // again from the same seed.
    void Resume(int count, std::uint32_t seed, int position);
    // Forgets the round: the next pick starts a new one.
    void Reset();
    // Whether the round was shuffled for count items and has some of them left.
    bool HasNext(int count) const { return Count() == count && position_ < Count(); }
    // The next index of the round; call only when HasNext.
    int Next() { return order_[static_cast<size_t>(position_++)]; }
    // The list changed under a started round: an item added joins the rest of the
    // round at a place drawn by the round's generator, going on from its shuffle (any
    // place of the rest alike),
    // an item taken out leaves it, shown or not, and the item that took its index
    // keeps its place; a cleared or reordered list ends the round. The order is then
    // no longer the seed's (Adjusted).
    void Follow(const ListEdit& edit);
    // Whether the list changed under the round: its order is no longer the one its
    // seed gives, so it cannot be kept as the seed and the position.
    bool Adjusted() const { return adjusted_; }

    bool Started() const { return !order_.empty(); }
    int Count() const { return static_cast<int>(order_.size()); }
    int Position() const { return position_; }
    std::uint32_t Seed() const { return seed_; }

private:
    std::vector<int> order_;
    // Where each list index stands in order_, made at the first change.
    std::vector<int> placeOf_;
    int position_ = 0;
    std::uint32_t seed_ = 0;
    bool adjusted_ = false;
    RandomPick generator_;
};

}  // namespace slideshow
