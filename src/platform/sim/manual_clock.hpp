#pragma once

#include <mutex>

#include "platform/monotonic_clock.hpp"

namespace tamsel::platform {

// A clock that only moves when told. Waiting never blocks: a wait whose
// deadline lies ahead moves the clock to the deadline and reports it passed,
// as if nothing had been notified in between.
class ManualClock final : public MonotonicClock {
public:
    TimePoint now() override;
    bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    TimePoint deadline) override;

    void advance(std::chrono::steady_clock::duration by);

private:
    std::mutex mutex_;
    // Starts far from the epoch so that "since the start" never underflows.
    TimePoint now_ = TimePoint(std::chrono::hours(1000));  // Guarded by mutex_.
};

}  // namespace tamsel::platform
