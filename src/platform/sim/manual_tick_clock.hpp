#pragma once

#include <mutex>
#include <vector>

#include "platform/tick_clock.hpp"

namespace tamsel::platform::sim {

// Clocks that move only when told. A sleep never blocks: it records the length
// asked for and moves all three clocks on by it, as if the time had passed.
class ManualTickClock final : public TickClock {
public:
    explicit ManualTickClock(int64_t wall_ms = 1'770'000'000'000);

    int64_t wall_ms() override;
    int64_t since_boot_ms() override;
    std::chrono::steady_clock::time_point steady_now() override;
    void sleep_for(std::chrono::milliseconds ms, std::stop_token stop) override;

    // Time passing while the machine is awake: every clock moves.
    void advance(std::chrono::milliseconds by);
    // The machine sleeps: the wall clock and the boot clock move, steady does not.
    void suspend(std::chrono::milliseconds by);
    // Someone sets the system clock: only the wall clock moves.
    void set_wall_ms(int64_t wall_ms);
    std::vector<std::chrono::milliseconds> sleeps() const;

private:
    mutable std::mutex mutex_;
    int64_t wall_ms_;                                                         // Guarded by mutex_.
    int64_t boot_ms_ = 5'000'000;                                             // Guarded by mutex_.
    std::chrono::steady_clock::time_point steady_{std::chrono::hours(1000)};  // Guarded by mutex_.
    std::vector<std::chrono::milliseconds> sleeps_;                           // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
