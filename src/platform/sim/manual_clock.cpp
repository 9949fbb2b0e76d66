#include "platform/sim/manual_clock.hpp"

namespace tamsel::platform {

MonotonicClock::TimePoint ManualClock::now()
{
    std::lock_guard guard(mutex_);
    return now_;
}

bool ManualClock::wait_until(std::condition_variable&, std::unique_lock<std::mutex>&,
                             TimePoint deadline)
{
    std::lock_guard guard(mutex_);
    if (now_ < deadline) now_ = deadline;
    return true;
}

void ManualClock::advance(std::chrono::steady_clock::duration by)
{
    std::lock_guard guard(mutex_);
    now_ += by;
}

}  // namespace tamsel::platform
