/*
 * Backs the monotonic clock interface with std::chrono::steady_clock.
 */
#include "platform/linux/steady_clock.hpp"

namespace tamsel::platform {

namespace {

class SteadyClock final : public MonotonicClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }

    bool wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    TimePoint deadline) override
    {
        // True only for a timeout; any wakeup before the deadline, spurious or not, answers false,
        // so callers recheck their condition.
        return cv.wait_until(lock, deadline) == std::cv_status::timeout;
    }
};

}  // namespace

std::unique_ptr<MonotonicClock> make_steady_clock()
{
    return std::make_unique<SteadyClock>();
}

}  // namespace tamsel::platform
