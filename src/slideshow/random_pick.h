// The random pick: reseeded from the clock's second before every pick, so the
// index depends only on that second and on the count.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <utility>

namespace slideshow {

// The calendar clock the pick reads; tests set the second. Empty: std::time.
using Clock = std::function<std::time_t()>;

// The program's generator: its state and the clock it is reseeded from. Each user owns
// one and is the only one to touch it, on its own thread: the slideshow's pick on the
// window thread, a shuffled round wherever its owner runs it. Nothing locks it, and no
// other object or thread shares its state; a draw elsewhere needs a generator of its own.
class RandomPick {
public:
    explicit RandomPick(Clock clock = {}) : clock_(std::move(clock)) {}

    // The clock from now on (empty: std::time).
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // The clock's second as the reseed takes it (its low 32 bits), and the reseed from a
    // second given: a shuffle seeded from a kept second comes out the same again.
    std::uint32_t ClockSecond() const;
    void Reseed(std::uint32_t second);
    void ReseedFromClock();
    // An index from 0 to n - 1, or 0 when n is 0.
    int RandomBelow(int n);

private:
    std::uint64_t state_ = 0;
    Clock clock_;
};

}  // namespace slideshow
