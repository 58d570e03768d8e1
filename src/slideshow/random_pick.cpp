#include "slideshow/random_pick.h"

#include <cstdint>

namespace slideshow {
namespace {
std::uint64_t g_state = 0;

Clock& ClockSeam() {
    static Clock clock;
    return clock;
}
}  // namespace

void SetClock(Clock clock) { ClockSeam() = std::move(clock); }

std::uint32_t ClockSecond() {
    const Clock& clock = ClockSeam();
    std::time_t t = clock ? clock() : std::time(nullptr);
    return static_cast<std::uint32_t>(t);
}

void Reseed(std::uint32_t second) { g_state = second * 22695477u + 1u; }

void ReseedFromClock() { Reseed(ClockSecond()); }

int RandomBelow(int n) {
    if (n <= 0) return 0;
    g_state = g_state * 0x0000015A00004E35ull + 1u;
    std::uint32_t r = static_cast<std::uint32_t>(g_state >> 32) & 0x7FFFFFFFu;
    return static_cast<int>(r % static_cast<std::uint32_t>(n));
}

}  // namespace slideshow
