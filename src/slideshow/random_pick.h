// The random pick: reseeded from the clock's second before every pick, so the
// index depends only on that second and on the count.
#pragma once

#include <ctime>
#include <functional>

namespace slideshow {

// The calendar clock the pick reads; tests set the second. Empty: std::time.
using Clock = std::function<std::time_t()>;
void SetClock(Clock clock);

void ReseedFromClock();
// An index from 0 to n - 1, or 0 when n is 0.
int RandomBelow(int n);

}  // namespace slideshow
