/*
 * Implements a TickClock whose wall, boot and steady readings change only through its own calls,
 * each made under one mutex; advance, suspend and set_wall_ms move three, two and one of them.
 */
#include "platform/sim/manual_tick_clock.hpp"

namespace tamsel::platform::sim {

ManualTickClock::ManualTickClock(int64_t wall_ms) : wall_ms_(wall_ms) {}

int64_t ManualTickClock::wall_ms()
{
    std::lock_guard lock(mutex_);
    return wall_ms_;
}

int64_t ManualTickClock::since_boot_ms()
{
    std::lock_guard lock(mutex_);
    return boot_ms_;
}

std::chrono::steady_clock::time_point ManualTickClock::steady_now()
{
    std::lock_guard lock(mutex_);
    return steady_;
}

// Takes ms as given, without rounding or clamping, records it, and moves all three clocks by it.
void ManualTickClock::sleep_for(std::chrono::milliseconds ms, std::stop_token)
{
    std::lock_guard lock(mutex_);
    sleeps_.push_back(ms);
    wall_ms_ += ms.count();
    boot_ms_ += ms.count();
    steady_ += ms;
}

void ManualTickClock::advance(std::chrono::milliseconds by)
{
    std::lock_guard lock(mutex_);
    wall_ms_ += by.count();
    boot_ms_ += by.count();
    steady_ += by;
}

// Steady time stays where it was, so code that measures with steady_now sees no gap.
void ManualTickClock::suspend(std::chrono::milliseconds by)
{
    std::lock_guard lock(mutex_);
    wall_ms_ += by.count();
    boot_ms_ += by.count();
}

void ManualTickClock::set_wall_ms(int64_t wall_ms)
{
    std::lock_guard lock(mutex_);
    wall_ms_ = wall_ms;
}

std::vector<std::chrono::milliseconds> ManualTickClock::sleeps() const
{
    std::lock_guard lock(mutex_);
    return sleeps_;
}

}  // namespace tamsel::platform::sim
