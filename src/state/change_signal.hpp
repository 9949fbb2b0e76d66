#pragma once

#include <mutex>
#include <stop_token>
#include <utility>

namespace tamsel::state {

// Tells the engine that a command committed a change of Data, so that the hosts
// file can follow at once instead of at the next tick. Thread-safe.
class ChangeSignal {
public:
    // Called after a change was committed and the state lock released.
    void notify()
    {
        std::lock_guard guard(mutex_);
        pending_ = true;
        source_.request_stop();
    }

    // A stop source that the next notify() stops (already stopped when a notice
    // is pending), for the engine to sleep on.
    std::stop_source arm()
    {
        std::lock_guard guard(mutex_);
        source_ = std::stop_source();
        if (pending_) source_.request_stop();
        return source_;
    }

    // Whether a change was committed since the last call.
    bool take()
    {
        std::lock_guard guard(mutex_);
        return std::exchange(pending_, false);
    }

private:
    std::mutex mutex_;
    bool pending_ = false;     // Guarded by mutex_.
    std::stop_source source_;  // Guarded by mutex_.
};

}  // namespace tamsel::state
