#pragma once

// The hosts worker: the only writer of the hosts file. It receives the wanted
// content from the engine, which sends a plan only when it changed, and brings
// the managed sections of the file in line with the newest plan when the plan
// changes, when the watcher flags a change of the file (and wakes the worker),
// and every 30 seconds as a re-check. Between these it sleeps: nothing wakes it
// on a period while there is nothing to do.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
    // Shows a notification (title, body). The worker tells the user once per run
    // of failed writes while a block should be in force; may be empty.
    std::function<void(const std::string&, const std::string&)> notify;
};

// The notification of a block whose sites the hosts file does not hold.
inline constexpr std::string_view HOSTS_FAILED_TITLE = "Your sites aren't blocked";

inline constexpr std::chrono::seconds HOSTS_RECHECK_INTERVAL{30};
// The longest wait with nothing due (no plan yet, or a dry run).
inline constexpr std::chrono::seconds HOSTS_IDLE_WAIT{3600};
// The next try after a write that another program kept overtaking.
inline constexpr std::chrono::seconds HOSTS_BUSY_RETRY{1};
inline constexpr std::chrono::seconds HOSTS_BACKOFF_WITH_RULE{60};
// Without the rule every attempt may show an administrator prompt.
inline constexpr std::chrono::seconds HOSTS_BACKOFF_WITHOUT_RULE{300};
// Reads and replacements of one write when another program keeps writing the
// file in between.
inline constexpr int HOSTS_WRITE_ROUNDS = 5;

// The worker's state and one pass of its loop. Used from one thread only.
// Requires: the context's atomics, `access` and `clock` outlive the worker.
class HostsWorker {
public:
    HostsWorker(HostsWorkerContext context, platform::HostsAccess& access, platform::Clock& clock,
                HostsPlanReceiver receiver);

    // Waits for a new plan, a wake or the time the kept plan is next due (a
    // re-check, the end of a back-off), then acts on the newest plan it has;
    // answers false once the channel is closed and empty.
    bool pass();

private:
    // The pass on the newest plan; sets when the next is due.
    void act_on(const HostsPlan& plan);
    void dry_run_pass(const HostsPlan& plan);
    void write(const HostsPlan& plan);
    // A good write of `plan`, whose timed sections rendered as `timed`.
    void wrote(const HostsPlan& plan, std::string timed);
    // A failed read or write: logged once per attempt, then the back-off; the
    // user is told when `plan` blocks sites and was not told since the last
    // good write.
    void record_failure(const Error& error, const HostsPlan& plan);
    // Whether an attempt of `plan` may run now: none failed, the back-off has
    // passed, the rule came since the failure, the failure was a prompt nobody
    // could show and `plan` is a new one (the user asked again), or the watcher
    // saw the file change since the failure (once per back-off).
    bool may_attempt(bool rule_installed, bool dirty, platform::Clock::TimePoint now,
                     const HostsPlan& plan);
    // How long after a failure the next attempt waits.
    std::chrono::seconds backoff(bool rule_installed) const;

    HostsWorkerContext context_;
    platform::HostsAccess& access_;
    platform::Clock& clock_;
    HostsPlanReceiver receiver_;
    // The newest plan received; kept, as the engine does not send it again.
    std::optional<HostsPlan> newest_;
    // When a pass is due without a new plan or a wake; none: only these.
    std::optional<platform::Clock::TimePoint> next_due_;
    // Whose sections the worker keeps; the others' it leaves alone.
    SectionOwner owner_;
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
    // Of the last failure: whether the rule was there, whether it was a prompt
    // that nobody could show (no answer of the user's), and the plan it was for.
    bool failed_with_rule_ = false;
    bool failed_unanswered_ = false;
    std::optional<HostsPlan> failed_plan_;
    // The attempt under way was brought forward by the watcher.
    bool early_attempt_ = false;
    // The last failure came from such an attempt: the next waits the back-off.
    bool early_retry_spent_ = false;
    // The user was told of the failures since the last good write.
    bool failure_told_ = false;
};

// The body of the notification of a failed write while a block should be in
// force: the program's own words for what went wrong and what comes next; the
// output of the programs it ran goes to the log only.
std::string hosts_failure_notice(const Error& error);

// The body of the thread tamsel-hosts: passes until the channel is closed.
void run_hosts_worker(HostsWorkerContext context, platform::HostsAccess& access,
                      platform::Clock& clock, HostsPlanReceiver receiver);

}  // namespace tamsel::engine
