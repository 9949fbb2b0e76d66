// The sweeper: a thread of the page server that cuts requests still arriving
// past their deadline (the header deadline, on a connection without the token)
// and sends keep-alive lines on quiet streams. It sleeps on the server's clock
// until the next of these falls due, and until the next connection when none is
// open: a connected page, which hears from the program every second, costs no
// wake-ups of its own.

#include <pthread.h>

#include "platform/sim/sim_page_server_impl.hpp"

namespace tamsel::platform::sim {

using namespace std::chrono_literals;

std::optional<Clock::TimePoint> SimPageServer::Impl::sweep()
{
    const auto now = clock().monotonic_now();
    std::optional<Clock::TimePoint> next;
    const auto due_at = [&](Clock::TimePoint at) {
        if (!next || at < *next) next = at;
    };
    {
        // A request that has not fully arrived by its deadline loses its
        // connection; the deadline is short until the connection shows the token.
        std::lock_guard lock(connections_mutex);
        for (auto& [_, t] : connections) {
            if (!t.arriving || t.cut || t.fd < 0) continue;
            const auto deadline = t.started + (t.token_shown ? config.limits.request_deadline
                                                             : config.limits.header_deadline);
            if (now > deadline) {
                cut_locked(t);
            } else {
                due_at(deadline + 1ms);
            }
        }
    }
    if (auto stream_due = ping_quiet_streams(now)) due_at(*stream_due);
    return next;
}

void SimPageServer::Impl::sweeper_learns_of_a_deadline()
{
    {
        std::lock_guard lock(sweep_mutex);
        ++deadlines_added;
    }
    sweep_wake.notify_all();
}

void SimPageServer::Impl::run_sweeper()
{
    pthread_setname_np(pthread_self(), "tamsel-bridge");
    std::unique_lock lock(sweep_mutex);
    std::optional<Clock::TimePoint> next;  // none: asleep until a connection comes
    uint64_t seen = 0;
    const auto woken = [&] { return sweep_stop || deadlines_added != seen; };
    while (!sweep_stop) {
        if (next) {
            while (!woken())
                if (clock().wait_until(sweep_wake, lock, *next)) break;
        } else {
            sweep_wake.wait(lock, woken);
        }
        if (sweep_stop) break;
        // A deadline added while sweeping counts: the next wait sees it.
        seen = deadlines_added;
        lock.unlock();
        next = sweep();
        lock.lock();
    }
}

void SimPageServer::Impl::stop_sweeper()
{
    {
        std::lock_guard lock(sweep_mutex);
        sweep_stop = true;
    }
    sweep_wake.notify_all();
    if (sweeper.joinable()) sweeper.join();
}

}  // namespace tamsel::platform::sim
