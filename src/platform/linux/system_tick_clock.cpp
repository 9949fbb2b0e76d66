/*
 * Provides the Linux tick clock: wall and since-boot times in whole milliseconds from
 * clock_gettime, the standard steady clock, and a sleep that a stop request ends early.
 */
#include "platform/linux/system_tick_clock.hpp"

#include <time.h>

#include <condition_variable>
#include <mutex>

namespace tamsel::platform::linux_desktop {

namespace {

int64_t read_ms(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    // Nanoseconds are truncated, so 1 s plus 999,900,000 ns reads as 1999 ms.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

class SystemTickClock final : public TickClock {
public:
    int64_t wall_ms() override { return read_ms(CLOCK_REALTIME); }
    int64_t since_boot_ms() override { return read_ms(CLOCK_BOOTTIME); }
    std::chrono::steady_clock::time_point steady_now() override
    {
        return std::chrono::steady_clock::now();
    }
    void sleep_for(std::chrono::milliseconds ms, std::stop_token stop) override
    {
        std::mutex mutex;
        std::condition_variable_any cv;
        std::unique_lock lock(mutex);
        // The predicate never holds and nothing notifies these local objects, so only the timeout
        // or a stop request ends the wait.
        cv.wait_for(lock, stop, ms, [] { return false; });
    }
};

}  // namespace

std::unique_ptr<TickClock> make_system_tick_clock()
{
    return std::make_unique<SystemTickClock>();
}

}  // namespace tamsel::platform::linux_desktop
