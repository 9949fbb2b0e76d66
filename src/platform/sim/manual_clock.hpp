#pragma once

#include <mutex>
#include <vector>

#include "platform/clock.hpp"

namespace tamsel::platform::sim {

// Clocks that move only when told, for tests. Nothing blocks: a sleep or a wait
// whose deadline lies ahead records its length and moves all three clocks on to
// the deadline, as if the time had passed with nothing notified in between.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t wall_ms = 1'770'000'000'000);

    int64_t wall_ms() override;
    TimePoint monotonic_now() override;
    int64_t since_boot_ms() override;
    void sleep_until(TimePoint deadline, std::stop_token stop) override;
    bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    TimePoint deadline) override;

    // Time passing while the machine is awake: every clock moves.
    void advance(std::chrono::milliseconds by);
    // The machine sleeps: the wall clock and the boot clock move, the monotonic does not.
    void suspend(std::chrono::milliseconds by);
    // Someone sets the system clock: only the wall clock moves.
    void set_wall_ms(int64_t wall_ms);
    // The lengths of the sleeps asked for, in order.
    std::vector<std::chrono::milliseconds> sleeps() const;

private:
    void advance_locked(std::chrono::milliseconds by);

    mutable std::mutex mutex_;
    int64_t wall_ms_;              // Guarded by mutex_.
    int64_t boot_ms_ = 5'000'000;  // Guarded by mutex_.
    // Starts far from the epoch so that "since the start" never underflows.
    TimePoint monotonic_{std::chrono::hours(1000)};  // Guarded by mutex_.
    std::vector<std::chrono::milliseconds> sleeps_;  // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
