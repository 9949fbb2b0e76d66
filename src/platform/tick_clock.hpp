#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>

namespace tamsel::platform {

// The clocks of a loop that ticks once a wall-clock second, and its sleep, so that
// tests drive time by hand and never sleep. Thread-safe: any thread may call.
class TickClock {
public:
    TickClock() = default;
    virtual ~TickClock() = default;
    TickClock(const TickClock&) = delete;
    TickClock& operator=(const TickClock&) = delete;

    // Milliseconds since the epoch of the system's own (uncorrected) wall clock.
    virtual int64_t wall_ms() = 0;
    // Milliseconds of a monotonic clock that keeps counting while the machine
    // sleeps, so that waking from sleep is not mistaken for a clock jump.
    virtual int64_t since_boot_ms() = 0;
    // The monotonic clock that paces background work (stops during sleep).
    virtual std::chrono::steady_clock::time_point steady_now() = 0;
    // Sleeps `ms`, or less when a stop is requested meanwhile.
    virtual void sleep_for(std::chrono::milliseconds ms, std::stop_token stop) = 0;
};

}  // namespace tamsel::platform
