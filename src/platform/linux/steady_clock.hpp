#pragma once

#include <memory>

#include "platform/monotonic_clock.hpp"

namespace tamsel::platform {

// The process's monotonic clock (std::chrono::steady_clock).
std::unique_ptr<MonotonicClock> make_steady_clock();

}  // namespace tamsel::platform
