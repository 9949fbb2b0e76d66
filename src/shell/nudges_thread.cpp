#include "shell/nudges_thread.hpp"

#include <pthread.h>

#include <system_error>

#include "state/corrected_clock.hpp"

namespace tamsel::shell {

LocalTime local_time_now()
{
    auto local = state::to_local(state::system_now());
    auto day = date::floor<date::days>(local);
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
        nudges->thread_ = std::thread([raw = nudges.get()] { raw->run(); });
    } catch (const std::system_error& e) {
        return fail("thread", e.what());
    }
    return nudges;
}

void NudgesThread::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void NudgesThread::run()
{
    pthread_setname_np(pthread_self(), "tamsel-nudges");
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            const auto deadline = clock_.monotonic_now() + NUDGES_PERIOD;
            while (!stopping_ && !clock_.wait_until(wake_, lock, deadline)) {
            }
            if (stopping_) return;
        }
        // Taken once for the pass.
        const MonoTime now = clock_.monotonic_now();
        nudges_pass(context_, now, local_time_now());
    }
}

}  // namespace tamsel::shell
