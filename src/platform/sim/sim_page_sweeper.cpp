// The sweeper: a thread of the page server that cuts requests still arriving
// past their deadline and sends keep-alive lines on quiet streams. It waits on
// the server's clock, and sleeps until the next connection when none is open.

#include <pthread.h>
#include <sys/socket.h>

#include "platform/sim/sim_page_server_impl.hpp"

namespace tamsel::platform::sim {

namespace {

using namespace std::chrono_literals;

// How often the sweeper looks for requests past their deadline and quiet streams.
constexpr auto SWEEP_EVERY = 250ms;

}  // namespace

bool SimPageServer::Impl::sweep()
{
    const auto now = clock().monotonic_now();
    bool any_connection = false;
    {
        // A request that has not fully arrived by its deadline loses its
        // connection; the loop sees the end of it and closes it.
        std::lock_guard lock(connections_mutex);
        any_connection = !connections.empty();
        for (auto& [_, t] : connections) {
            if (t.arriving && !t.cut && t.fd >= 0 &&
                now - t.started > config.limits.request_deadline) {
                shutdown(t.fd, SHUT_RDWR);
                t.cut = true;
            }
        }
    }
    ping_quiet_streams(now);
    return any_connection;
}

void SimPageServer::Impl::run_sweeper()
{
    pthread_setname_np(pthread_self(), "tamsel-bridge");
    std::unique_lock lock(sweep_mutex);
    // No connection is open yet: the first one wakes the sweeper.
    bool idle = true;
    uint64_t seen = 0;
    while (!sweep_stop) {
        if (idle)
            sweep_wake.wait(lock, [&] { return sweep_stop || connections_made != seen; });
        else
            clock().wait_until(sweep_wake, lock, clock().monotonic_now() + SWEEP_EVERY);
        if (sweep_stop) break;
        seen = connections_made;
        lock.unlock();
        const bool any_connection = sweep();
        lock.lock();
        // A connection made while sweeping counts: the next wait sees it.
        idle = !any_connection;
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
