// The handler type of the events that carry nothing: clicks, timer ticks, shows.
#pragma once

#include <functional>

namespace ui {

using NotifyEvent = std::function<void()>;

}  // namespace ui
