#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/clock.hpp"

namespace tamsel::platform::sim {

// The clocks of the simulated desktop: the system's own, all three moved on by
// one offset that tests advance over the control API. They start at the real
// time and run with it; an advance moves the wall, monotonic and boot clocks
// together, so the engine sees time pass and no clock jump, and it wakes every
// sleep and wait, which then find their deadline come when the move reached it.
class SimClock final : public Clock {
public:
    int64_t wall_ms() override;
    TimePoint monotonic_now() override;
    int64_t since_boot_ms() override;
    void sleep_until(TimePoint deadline, std::stop_token stop) override;
    bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    TimePoint deadline) override;

    // Moves every clock on by `by`.
    // Requires: `by` is not negative and keeps the clocks within their ranges.
    void advance(std::chrono::milliseconds by);

private:
    std::chrono::milliseconds offset() const;

    mutable std::mutex mutex_;
    std::condition_variable_any moved_;
    std::chrono::milliseconds offset_{0};  // Guarded by mutex_.
    // Counts the advances, so that a sleep tells a move from a spurious wake-up.
    uint64_t moves_ = 0;  // Guarded by mutex_.
    // The condition variables of the callers now in wait_until.
    std::vector<std::condition_variable*> waiting_;  // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
