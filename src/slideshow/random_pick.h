// The random pick: reseeded from the clock's second before every pick, so the
// index depends only on that second and on the count.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace slideshow {

// The calendar clock the pick reads; tests set the second. Empty: std::time.
using Clock = std::function<std::time_t()>;
void SetClock(Clock clock);

void ReseedFromClock();
// The clock's second as the reseed takes it (its low 32 bits), and the reseed from a
// second given: a shuffle seeded from a kept second comes out the same again.
std::uint32_t ClockSecond();
void Reseed(std::uint32_t second);
// An index from 0 to n - 1, or 0 when n is 0.
int RandomBelow(int n);

}  // namespace slideshow
