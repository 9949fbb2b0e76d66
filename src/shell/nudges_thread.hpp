#pragma once

// The thread `tamsel-nudges`: one pass of the nudges a second while a focus
// session is followed, on the monotonic clock port, until it is stopped.
// Without a session there is nothing to do each second: it sleeps until a shown
// nudge is to hide, the next hour begins (the chime) or it is woken after a
// committed change (a session may have started).

#include <chrono>
#include <memory>
#include <stop_token>
#include <thread>

#include "base/result.hpp"
#include "platform/clock.hpp"
#include "shell/nudges.hpp"
#include "state/change_signal.hpp"

namespace tamsel::shell {

inline constexpr auto NUDGES_PERIOD = std::chrono::seconds(1);
// The longest sleep without a session: the monotonic clock stops while the
// machine sleeps, so the hour's chime is aimed at again at least this often.
inline constexpr auto NUDGES_LONGEST_SLEEP = std::chrono::minutes(10);

// When the pass after the one at `now` is due: a second later while a session
// is followed, else at the earliest of a shown nudge's hiding, just after the
// next local hour begins (`to_next_hour` from now) and the longest sleep.
MonoTime next_nudges_pass(const NudgeState& state, MonoTime now,
                          std::chrono::milliseconds to_next_hour);

// How long from the local wall-clock time of the system's own clock to the
// next hour.
std::chrono::milliseconds local_time_to_next_hour();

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

    // A change was committed: the next pass comes at once. Any thread.
    void wake() { wake_.notify(); }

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
    std::stop_source stopping_;
    state::ChangeSignal wake_;
    std::thread thread_;
};

}  // namespace tamsel::shell
