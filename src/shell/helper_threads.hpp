#pragma once

// The shell's short helper threads: hiding a window a little later, flashing the
// tray icon. They sleep on the monotonic clock port, so tests move time by hand,
// and they end early when the shell stops: the destructor wakes every sleeper
// and waits for each thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/result.hpp"
#include "platform/clock.hpp"

namespace tamsel::shell {

class HelperThreads {
public:
    explicit HelperThreads(platform::Clock& clock) : clock_(clock) {}
    ~HelperThreads();
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // Starts `body` on a thread of its own. Fails when no thread can be started
    // or the shell is stopping.
    [[nodiscard]] Result<void> spawn(std::function<void()> body);

    // Sleeps `duration` on the clock; false when the shell began stopping meanwhile
    // (the caller then ends at once).
    bool sleep_for(std::chrono::steady_clock::duration duration);

    platform::Clock& clock() { return clock_; }

private:
    platform::Clock& clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    struct Helper {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    bool stopping_ = false;        // Guarded by mutex_.
    std::vector<Helper> helpers_;  // Guarded by mutex_.
};

}  // namespace tamsel::shell
