// A timer that ticks on the message loop, through a hidden window of its own.
#pragma once

#include <windows.h>

#include <chrono>

#include "ui/events.h"
#include "ui/window.h"

namespace ui {

class Timer : public UtilityWindow {
public:
    // The id of the one system timer of the timer's window: a WM_TIMER with it is a tick.
    static constexpr UINT_PTR kTimerId = 1;

    // Ticks every interval from now on, until SetEnabled(false).
    explicit Timer(std::chrono::milliseconds interval = std::chrono::seconds(1));
    ~Timer() override;
    bool Enabled() const { return enabled_; }
    // Enabling starts the period afresh.
    void SetEnabled(bool enabled);
    std::chrono::milliseconds Interval() const { return std::chrono::milliseconds(interval_); }
    NotifyEvent OnTimer;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // The period starts afresh, or the timer stops when it is off.
    void Restart();
    UINT interval_;
    bool enabled_;
};

}  // namespace ui
