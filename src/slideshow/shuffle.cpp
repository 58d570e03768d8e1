#include "slideshow/shuffle.h"

#include <numeric>
#include <utility>

namespace slideshow {
namespace {

// The order, shuffled by the generator reseeded from the second; the generator goes on
// from there.
std::vector<int> Shuffle(int count, std::uint32_t seed, RandomPick& generator) {
    if (count <= 0) return {};
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    generator.Reseed(seed);
    for (int i = count - 1; i > 0; --i)
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(generator.RandomBelow(i + 1))]);
    return order;
}

}  // namespace

std::vector<int> ShuffledOrder(int count, std::uint32_t seed) {
    RandomPick generator;
    return Shuffle(count, seed, generator);
}

void ShuffledRound::Start(int count, std::uint32_t seed) { Resume(count, seed, 0); }

// Shown pictures stand before position_, in the order shown; the rest after it, in
// the order still to come.
void ShuffledRound::Follow(const ListEdit& edit) {
    using Kind = ListEdit::Kind;
    if (!Started()) return;
    const int count = Count();
    // An edit that does not fit the round means the round missed one: it ends.
    if (edit.kind == Kind::Cleared || (edit.kind == Kind::Added && edit.index != count) ||
        (edit.kind == Kind::Removed && (edit.index < 0 || edit.index >= count))) {
        Reset();
        return;
    }
    if (placeOf_.size() != order_.size()) {
        placeOf_.assign(order_.size(), 0);
        for (int place = 0; place < count; ++place)
            placeOf_[static_cast<size_t>(order_[static_cast<size_t>(place)])] = place;
    }
    adjusted_ = true;
    const auto swap = [this](int a, int b) {
        std::swap(order_[static_cast<size_t>(a)], order_[static_cast<size_t>(b)]);
        placeOf_[static_cast<size_t>(order_[static_cast<size_t>(a)])] = a;
        placeOf_[static_cast<size_t>(order_[static_cast<size_t>(b)])] = b;
    };
    if (edit.kind == Kind::Added) {
        // Fisher-Yates inside out: the new one takes a place of the rest drawn alike
        // for all, and the index that stood there goes to the end; the rest stays a
        // shuffled order.
        order_.push_back(edit.index);
        placeOf_.push_back(count);
        swap(position_ + generator_.RandomBelow(count + 1 - position_), count);
        return;
    }
    int place = placeOf_[static_cast<size_t>(edit.index)];
    if (place < position_) {
        // Shown: it moves to the end of the shown ones, which then end before it.
        swap(place, position_ - 1);
        place = --position_;
    }
    // The last of the order takes its place: the rest stays a shuffled order.
    swap(place, count - 1);
    order_.pop_back();
    // The list's last item took the index of the one that left.
    const int last = count - 1;
    if (edit.index != last) {
        const int moved = placeOf_[static_cast<size_t>(last)];
        order_[static_cast<size_t>(moved)] = edit.index;
        placeOf_[static_cast<size_t>(edit.index)] = moved;
    }
    placeOf_.pop_back();
    if (order_.empty()) Reset();
}

// A position outside the round (a file edited by hand) starts it from the beginning.
void ShuffledRound::Resume(int count, std::uint32_t seed, int position) {
    order_ = Shuffle(count, seed, generator_);
    placeOf_.clear();
    adjusted_ = false;
    seed_ = seed;
    position_ = position >= 0 && position <= Count() ? position : 0;
}

void ShuffledRound::Reset() {
    order_.clear();
    placeOf_.clear();
    position_ = 0;
    seed_ = 0;
    adjusted_ = false;
}

}  // namespace slideshow
