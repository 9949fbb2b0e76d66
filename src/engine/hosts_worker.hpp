#pragma once

// The hosts worker: the only writer of the hosts file. It receives the wanted
// content from the engine and brings the managed sections of the file in line
// with the newest plan when the plan changes, when the watcher flags a change
// of the file, and every 30 seconds as a re-check.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "engine/hosts_markers.hpp"
#include "engine/hosts_plan.hpp"
#include "engine/hosts_render.hpp"
#include "platform/clock.hpp"
#include "platform/hosts_access.hpp"

namespace tamsel::engine {

// What the worker needs of the shared state, and no more.
struct HostsWorkerContext {
    // Report what would be written on standard error instead of writing.
    bool dry_run = false;
    // Set by the watcher; the worker swaps it to false.
    std::atomic<bool>* hosts_dirty = nullptr;
    // Stored by the worker: true after a good write, false after a failed one.
    std::atomic<bool>* hosts_ok = nullptr;
    // Whether onboarding is complete; reads it under the state lock and holds
    // the lock for nothing else.
    std::function<bool()> onboarding_done;
};

inline constexpr std::chrono::seconds HOSTS_RECHECK_INTERVAL{30};
inline constexpr std::chrono::seconds HOSTS_BACKOFF_WITH_RULE{60};
// Without the rule every attempt may show an administrator prompt.
inline constexpr std::chrono::seconds HOSTS_BACKOFF_WITHOUT_RULE{300};

// The worker's state and one pass of its loop. Used from one thread only.
// Requires: the context's atomics, `access` and `clock` outlive the worker.
class HostsWorker {
public:
    HostsWorker(HostsWorkerContext context, platform::HostsAccess& access, platform::Clock& clock,
                HostsPlanReceiver receiver);

    // Waits up to one second for a plan and acts on the newest; answers false
    // once the channel is closed and empty.
    bool pass();

private:
    void dry_run_pass(const HostsPlan& plan);
    void write(const HostsPlan& plan);
    // A failed read or write: logged once per attempt, then the back-off.
    void record_failure(const Error& error);
    bool backing_off(bool rule_installed, platform::Clock::TimePoint now) const;

    HostsWorkerContext context_;
    platform::HostsAccess& access_;
    platform::Clock& clock_;
    HostsPlanReceiver receiver_;
    // The last plan written (in dry run: reported); none after start, so the
    // first allowed pass always writes.
    std::optional<HostsPlan> last_plan_;
    // Keeps the permanent section of the plan last rendered. The managed text
    // last written is that section for last_plan_ followed by last_timed_: a
    // re-check compares the file with them instead of rendering the plan again,
    // and no second copy of a large section is kept.
    ManagedRenderer renderer_;
    std::string last_timed_;
    platform::Clock::TimePoint last_check_;
    std::optional<platform::Clock::TimePoint> last_failure_;
};

// The body of the thread tamsel-hosts: passes until the channel is closed.
void run_hosts_worker(HostsWorkerContext context, platform::HostsAccess& access,
                      platform::Clock& clock, HostsPlanReceiver receiver);

}  // namespace tamsel::engine
