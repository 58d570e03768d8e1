/*
 * Runs a system timer on the object's own hidden window. Restart kills it and sets it again
 * whenever the enabled state changes, and each matching WM_TIMER calls OnTimer under the guard.
 */
#include "ui/timer.h"

#include "ui/application.h"

namespace ui {

Timer::Timer(std::chrono::milliseconds interval) : interval_(static_cast<UINT>(interval.count())), enabled_(true) {
    Restart();
}

Timer::~Timer() {
    if (Handle()) KillTimer(Handle(), kTimerId);
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Restart();
}

void Timer::Restart() {
    KillTimer(Handle(), kTimerId);
    // A zero interval leaves the timer stopped even when enabled.
    if (enabled_ && interval_ > 0) SetTimer(Handle(), kTimerId, interval_, nullptr);
}

LRESULT Timer::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == kTimerId) {
        if (enabled_ && OnTimer) Guarded([&] { OnTimer(); });
        return 0;
    }
    return Default(msg, wp, lp);
}

}  // namespace ui
