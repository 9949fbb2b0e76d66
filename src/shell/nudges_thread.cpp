/*
 * Drives nudges_pass on a thread of its own. Each turn sleeps on the injected clock until the due
 * instant, a wake or a stop, then takes one monotonic reading, runs a pass and computes the next
 * due instant from the nudge state. A stop reaches the sleep through a callback that forwards it
 * into the wake source armed for that sleep. The local-time helpers read the system's uncorrected
 * clock for the chime.
 */
#include "shell/nudges_thread.hpp"

#include <pthread.h>

#include <algorithm>
#include <system_error>

#include "state/corrected_clock.hpp"

namespace tamsel::shell {

LocalTime local_time_now()
{
    auto local = state::to_local(state::system_now());
    auto day = date::floor<date::days>(local);
    // Minutes since local midnight, seconds dropped: 13:05:40 gives hour 13, minute 5.
    date::hh_mm_ss time{std::chrono::duration_cast<std::chrono::minutes>(local - day)};
    return LocalTime{state::format_day(date::year_month_day{day}),
                     static_cast<unsigned>(time.hours().count()),
                     static_cast<unsigned>(time.minutes().count())};
}

Result<std::unique_ptr<NudgesThread>> NudgesThread::start(NudgesContext& context,
                                                          platform::Clock& clock)
{
    std::unique_ptr<NudgesThread> nudges(new NudgesThread(context, clock));
    try {
        // The raw pointer stays valid because the object owns the thread and its destructor joins
        // it.
        nudges->thread_ = std::thread([raw = nudges.get()] { raw->run(); });
    } catch (const std::system_error& e) {
        // On failure the object is destroyed with no joinable thread, so stop does not join.
        return fail("thread", e.what());
    }
    return nudges;
}

void NudgesThread::stop()
{
    stopping_.request_stop();
    if (thread_.joinable()) thread_.join();
}

MonoTime next_nudges_pass(const NudgeState& state, MonoTime now,
                          std::chrono::milliseconds to_next_hour)
{
    if (state.following) return now + NUDGES_PERIOD;
    // A little past the hour's start, so that the pass reads minute 0.
    MonoTime due = now + std::min<std::chrono::milliseconds>(
                             to_next_hour + std::chrono::milliseconds(100), NUDGES_LONGEST_SLEEP);
    for (const auto* slot : {&state.banner, &state.marquee})
        if (*slot && (*slot)->hide_at) due = std::min(due, std::max(now, *(*slot)->hide_at));
    return due;
}

std::chrono::milliseconds local_time_to_next_hour()
{
    const auto local = state::to_local(state::system_now());
    const auto into_hour = local - date::floor<std::chrono::hours>(local);
    // Example: at 14:59:30 local this gives 30000 ms.
    return std::chrono::hours(1) - into_hour;
}

void NudgesThread::run()
{
    pthread_setname_np(pthread_self(), "tamsel-nudges");
    const std::stop_token stop = stopping_.get_token();
    MonoTime due = clock_.monotonic_now() + NUDGES_PERIOD;
    while (!stop.stop_requested()) {
        {
            // A committed change may have started a session: the pass comes at once.
            std::stop_source wake = wake_.arm();
            std::stop_callback forward(stop, [&wake] { wake.request_stop(); });
            clock_.sleep_until(due, wake.get_token());
            wake_.take();
        }
        // A stop ends the loop without running a pass.
        if (stop.stop_requested()) return;
        // Taken once for the pass.
        const MonoTime now = clock_.monotonic_now();
        nudges_pass(context_, now, local_time_now());
        // Read right after the pass, so a session that started in this pass switches the loop to
        // one-second passes at once.
        due = next_nudges_pass(*context_.display.memory().lock(), now, local_time_to_next_hour());
    }
}

}  // namespace tamsel::shell
