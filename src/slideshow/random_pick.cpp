#include "slideshow/random_pick.h"

#include <cstdint>

namespace slideshow {
namespace {
Clock g_clock;
std::uint64_t g_state = 0;
}  // namespace

void SetClock(Clock clock) { g_clock = std::move(clock); }

void ReseedFromClock() {
    std::time_t t = g_clock ? g_clock() : std::time(nullptr);
    std::uint32_t low = static_cast<std::uint32_t>(t);
    low = low * 22695477u + 1u;
    g_state = low;
}

int RandomBelow(int n) {
    if (n <= 0) return 0;
    g_state = g_state * 0x0000015A00004E35ull + 1u;
    std::uint32_t r = static_cast<std::uint32_t>(g_state >> 32) & 0x7FFFFFFFu;
    return static_cast<int>(r % static_cast<std::uint32_t>(n));
}

}  // namespace slideshow
