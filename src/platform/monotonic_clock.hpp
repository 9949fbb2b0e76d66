#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tamsel::platform {

// The monotonic clock of anything that waits, so that tests drive time by hand.
// Thread-safe: every method may be called from any thread.
class MonotonicClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    MonotonicClock() = default;
    virtual ~MonotonicClock() = default;
    MonotonicClock(const MonotonicClock&) = delete;
    MonotonicClock& operator=(const MonotonicClock&) = delete;

    virtual TimePoint now() = 0;

    // Waits on `cv` until it is notified or `deadline` has come, as
    // condition_variable::wait_until does (spurious wake-ups included), and
    // answers whether the deadline has passed.
    // Requires: `lock` holds the mutex that guards what the caller waits for.
    virtual bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                            TimePoint deadline) = 0;
};

}  // namespace tamsel::platform
