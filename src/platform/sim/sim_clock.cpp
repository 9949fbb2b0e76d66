#include "platform/sim/sim_clock.hpp"

#include <time.h>

#include <algorithm>

namespace tamsel::platform::sim {

namespace {

// A move that falls between a wait's reading of the offset and its blocking on
// the caller's condition variable cannot be signalled to it (this clock must not
// take the caller's mutex); such a wait notices the move at most this late.
constexpr std::chrono::seconds WAIT_SLICE{1};

int64_t read_ms(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

std::chrono::milliseconds SimClock::offset() const
{
    std::lock_guard lock(mutex_);
    return offset_;
}

int64_t SimClock::wall_ms()
{
    return read_ms(CLOCK_REALTIME) + offset().count();
}

Clock::TimePoint SimClock::monotonic_now()
{
    return std::chrono::steady_clock::now() + offset();
}

int64_t SimClock::since_boot_ms()
{
    return read_ms(CLOCK_BOOTTIME) + offset().count();
}

void SimClock::sleep_until(TimePoint deadline, std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        // The deadline on the system's monotonic clock, as far as the clock has moved.
        const auto real_deadline = deadline - offset_;
        if (std::chrono::steady_clock::now() >= real_deadline) return;
        const uint64_t seen = moves_;
        moved_.wait_until(lock, stop, real_deadline, [&] { return moves_ != seen; });
    }
}

bool SimClock::wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          TimePoint deadline)
{
    std::chrono::steady_clock::time_point real_deadline;
    {
        std::lock_guard guard(mutex_);
        real_deadline = deadline - offset_;
        waiting_.push_back(&cv);
    }
    cv.wait_until(lock, std::min(real_deadline, std::chrono::steady_clock::now() + WAIT_SLICE));
    {
        std::lock_guard guard(mutex_);
        waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &cv));
    }
    return monotonic_now() >= deadline;
}

void SimClock::advance(std::chrono::milliseconds by)
{
    std::lock_guard lock(mutex_);
    offset_ += by;
    ++moves_;
    moved_.notify_all();
    // Notified without the waiters' mutexes, under this clock's: a waiter leaves the
    // list under it too, so every condition variable here is still alive.
    for (std::condition_variable* cv : waiting_) cv->notify_all();
}

}  // namespace tamsel::platform::sim
