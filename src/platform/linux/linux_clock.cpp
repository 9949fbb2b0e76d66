/*
 * Implements Clock with the system's clocks: wall and since-boot times come from clock_gettime in
 * whole milliseconds, and monotonic time comes from steady_clock.
 */
#include "platform/linux/linux_clock.hpp"

#include <time.h>

namespace tamsel::platform::linux_desktop {

namespace {

// Nanoseconds are truncated to milliseconds, not rounded: 2 s and 999,999,999 ns give 2999.
int64_t read_ms(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

class LinuxClock final : public Clock {
public:
    int64_t wall_ms() override { return read_ms(CLOCK_REALTIME); }
    TimePoint monotonic_now() override { return std::chrono::steady_clock::now(); }
    int64_t since_boot_ms() override { return read_ms(CLOCK_BOOTTIME); }

    void sleep_until(TimePoint deadline, std::stop_token stop) override
    {
        std::mutex mutex;
        std::condition_variable_any cv;
        std::unique_lock lock(mutex);
        // The predicate never holds, so the wait ends only at the deadline or when a stop is
        // requested.
        cv.wait_until(lock, stop, deadline, [] { return false; });
    }

    bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    TimePoint deadline) override
    {
        // True only on timeout; a notification or spurious wakeup returns false.
        return cv.wait_until(lock, deadline) == std::cv_status::timeout;
    }
};

}  // namespace

std::unique_ptr<Clock> make_linux_clock()
{
    return std::make_unique<LinuxClock>();
}

}  // namespace tamsel::platform::linux_desktop
