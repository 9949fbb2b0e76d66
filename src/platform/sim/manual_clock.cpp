/*
 * Implements a Clock whose wall, boot and monotonic readings change only through its own calls,
 * all under one mutex. advance moves all three, suspend leaves the monotonic one alone, and
 * set_wall_ms moves only the wall one. sleep_until and wait_until never block; instead they move
 * every clock on to their deadline.
 */
#include "platform/sim/manual_clock.hpp"

namespace tamsel::platform::sim {

ManualClock::ManualClock(int64_t wall_ms) : wall_ms_(wall_ms) {}

int64_t ManualClock::wall_ms()
{
    std::lock_guard lock(mutex_);
    return wall_ms_;
}

Clock::TimePoint ManualClock::monotonic_now()
{
    std::lock_guard lock(mutex_);
    return monotonic_;
}

int64_t ManualClock::since_boot_ms()
{
    std::lock_guard lock(mutex_);
    return boot_ms_;
}

void ManualClock::sleep_until(TimePoint deadline, std::stop_token)
{
    std::lock_guard lock(mutex_);
    // The length is rounded up to whole milliseconds and never negative: a deadline 1.5 ms ahead
    // records and advances 2 ms, and one already past records 0.
    auto length = std::chrono::ceil<std::chrono::milliseconds>(deadline - monotonic_);
    if (length < std::chrono::milliseconds(0)) length = std::chrono::milliseconds(0);
    sleeps_.push_back(length);
    advance_locked(length);
}

bool ManualClock::wait_until(std::condition_variable&, std::unique_lock<std::mutex>&,
                             TimePoint deadline)
{
    // Ignores cv and lock, records nothing in sleeps_, and returns true whether or not the
    // deadline lay ahead.
    std::lock_guard lock(mutex_);
    if (monotonic_ < deadline)
        advance_locked(std::chrono::ceil<std::chrono::milliseconds>(deadline - monotonic_));
    return true;
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    std::lock_guard lock(mutex_);
    advance_locked(by);
}

// Callers must already hold mutex_.
void ManualClock::advance_locked(std::chrono::milliseconds by)
{
    wall_ms_ += by.count();
    boot_ms_ += by.count();
    monotonic_ += by;
}

void ManualClock::suspend(std::chrono::milliseconds by)
{
    std::lock_guard lock(mutex_);
    wall_ms_ += by.count();
    boot_ms_ += by.count();
}

void ManualClock::set_wall_ms(int64_t wall_ms)
{
    std::lock_guard lock(mutex_);
    wall_ms_ = wall_ms;
}

std::vector<std::chrono::milliseconds> ManualClock::sleeps() const
{
    std::lock_guard lock(mutex_);
    return sleeps_;
}

}  // namespace tamsel::platform::sim
