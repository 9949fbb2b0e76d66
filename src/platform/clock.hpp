#pragma once

// The clocks of the machine and the waits that they pace, so that tests and the
// simulated desktop move time by hand. Every reading of time in the program goes
// through this port: the corrected clock (state/corrected_clock.hpp) reads its wall time
// here, the engine its wall and boot clocks and its sleep, the hosts worker its
// monotonic clock and its waits.
//
// Thread-safe: every method may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace tamsel::platform {

class Clock {
public:
    // A reading of the monotonic clock, which stops while the machine sleeps.
    using TimePoint = std::chrono::steady_clock::time_point;

    Clock() = default;
    virtual ~Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    // Milliseconds since the epoch of the system's own (uncorrected) wall clock.
    virtual int64_t wall_ms() = 0;
    // The monotonic clock that paces background work (stops during sleep).
    virtual TimePoint monotonic_now() = 0;
    // Milliseconds of a monotonic clock that keeps counting while the machine
    // sleeps, so that waking from sleep is not mistaken for a clock jump.
    virtual int64_t since_boot_ms() = 0;

    // Returns once the monotonic clock has reached `deadline`, or sooner when a stop
    // is requested.
    virtual void sleep_until(TimePoint deadline, std::stop_token stop) = 0;

    // Waits on `cv` until it is notified or the monotonic clock has reached
    // `deadline`, as condition_variable::wait_until does (spurious wake-ups
    // included), and answers whether the deadline has passed.
    // Requires: `lock` holds the mutex that guards what the caller waits for.
    virtual bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                            TimePoint deadline) = 0;
};

}  // namespace tamsel::platform
