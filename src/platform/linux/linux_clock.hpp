#pragma once

#include <memory>

#include "platform/clock.hpp"

namespace tamsel::platform::linux_desktop {

// The system's clocks: CLOCK_REALTIME, std::chrono::steady_clock and
// CLOCK_BOOTTIME (counts suspend); sleeps and waits in real time.
std::unique_ptr<Clock> make_linux_clock();

}  // namespace tamsel::platform::linux_desktop
