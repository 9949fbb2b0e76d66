#pragma once

// A wait on the process's clock port (state/corrected_clock.hpp), for the few
// places that pace themselves without a thread of their own.

#include <chrono>

namespace tamsel::state {

// Returns once monotonic_now() has reached `deadline`.
void sleep_until(std::chrono::steady_clock::time_point deadline);

}  // namespace tamsel::state
