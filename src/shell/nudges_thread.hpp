#pragma once

// The thread `tamsel-nudges`: one pass of the nudges a second, on the monotonic
// clock port, until it is stopped.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/result.hpp"
#include "platform/clock.hpp"
#include "shell/nudges.hpp"

namespace tamsel::shell {

inline constexpr auto NUDGES_PERIOD = std::chrono::seconds(1);

// The local wall-clock time of the system's own (uncorrected) clock, for the chime.
LocalTime local_time_now();

class NudgesThread {
public:
    // Fails when the thread cannot be started.
    // Requires: `context` and `clock` outlive the thread.
    [[nodiscard]] static Result<std::unique_ptr<NudgesThread>> start(
        NudgesContext& context, platform::Clock& clock);
    ~NudgesThread() { stop(); }
    NudgesThread(const NudgesThread&) = delete;
    NudgesThread& operator=(const NudgesThread&) = delete;

    // Ends the loop after its current pass and waits for it.
    // Requires: not called on the nudges thread.
    void stop();

private:
    NudgesThread(NudgesContext& context, platform::Clock& clock)
        : context_(context), clock_(clock)
    {
    }
    void run();

    NudgesContext& context_;
    platform::Clock& clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // Guarded by mutex_.
    std::thread thread_;
};

}  // namespace tamsel::shell
