/*
 * A linear congruential generator: reseeding sets the state from a second, and each draw advances
 * it by one multiply and add.
 */
#include "slideshow/random_pick.h"

namespace slideshow {

std::uint32_t RandomPick::ClockSecond() const {
    const std::time_t t = clock_ ? clock_() : std::time(nullptr);
    return static_cast<std::uint32_t>(t);
}

void RandomPick::Reseed(std::uint32_t second) { state_ = second * 22695477u + 1u; }

void RandomPick::ReseedFromClock() { Reseed(ClockSecond()); }

int RandomPick::RandomBelow(int n) {
    // A count of 0 or less returns 0 without advancing the state.
    if (n <= 0) return 0;
    state_ = state_ * 0x0000015A00004E35ull + 1u;
    const std::uint32_t r = static_cast<std::uint32_t>(state_ >> 32) & 0x7FFFFFFFu;
    return static_cast<int>(r % static_cast<std::uint32_t>(n));
}

}  // namespace slideshow
