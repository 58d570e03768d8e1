#include "slideshow/shuffle.h"

#include <numeric>
#include <utility>

#include "slideshow/random_pick.h"

namespace slideshow {

std::vector<int> ShuffledOrder(int count, std::uint32_t seed) {
    if (count <= 0) return {};
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    Reseed(seed);
    for (int i = count - 1; i > 0; --i)
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(RandomBelow(i + 1))]);
    return order;
}

void ShuffledRound::Start(int count, std::uint32_t seed) { Resume(count, seed, 0); }

// A position outside the round (a file edited by hand) starts it from the beginning.
void ShuffledRound::Resume(int count, std::uint32_t seed, int position) {
    order_ = ShuffledOrder(count, seed);
    seed_ = seed;
    position_ = position >= 0 && position <= Count() ? position : 0;
}

void ShuffledRound::Reset() {
    order_.clear();
    position_ = 0;
    seed_ = 0;
}

}  // namespace slideshow
