#pragma once

#include <memory>

#include "platform/tick_clock.hpp"

namespace tamsel::platform::linux_desktop {

// The system's clocks: CLOCK_REALTIME, CLOCK_BOOTTIME (counts suspend),
// std::chrono::steady_clock, and a sleep that a stop request cuts short.
std::unique_ptr<TickClock> make_system_tick_clock();

}  // namespace tamsel::platform::linux_desktop
