#pragma once

// The engine: one tick a second for the life of the process, on the thread
// tamsel-engine. Each tick checks the wall clock for a jump, applies the tick
// rules under the state lock, sends the hosts plan when it changed, tells the pages the time,
// keeps the tray title current, shows notices and starts background work when due.
// A committed command wakes the engine between ticks to send the hosts plan at
// once; the rules themselves run at the ticks only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "engine/hosts_plan.hpp"
#include "engine/tick_rules.hpp"
#include "engine/tick_timing.hpp"
#include "platform/clock.hpp"
#include "platform/events.hpp"
#include "platform/notifier.hpp"
#include "platform/tray_title.hpp"
#include "state/app_state.hpp"

namespace tamsel::engine {

// Work the engine starts but does not do itself; each hook is expected to return
// at once (posting to the task runtime). Empty hooks are skipped.
struct EngineHooks {
    // The server-time check, after a clock jump.
    std::function<void()> spawn_time_check;
    std::function<void()> background_sync;
    // Given the stored version of the adult-site list.
    std::function<void(std::optional<std::string>)> refresh_adult_list;
    // After a committed change was followed: the threads that sleep while there
    // is nothing to do look again (a focus session may have started).
    std::function<void()> after_change;
};

// Everything the engine reaches outside the state. All must outlive the engine.
struct EnginePorts {
    platform::EventSink& events;
    platform::Notifier& notifier;
    platform::TrayTitle& tray;
    platform::Clock& clock;
};

// The `tick` event's payload: {"now", "focus_remaining_sec", "block_remaining_sec"}.
std::string tick_payload(state::Instant now, const TickOutcome& outcome);

class Engine {
public:
    Engine(state::AppState& app, EnginePorts ports, EngineHooks hooks, HostsPlanSender sender);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // One whole tick; answers how long to sleep before the next.
    std::chrono::milliseconds tick();

    // After a committed change: sends the hosts plan of the stored Data when it
    // differs from the last one sent, else wakes the worker to look again at
    // the one it has. Runs no rule, so no notice, reminder, flash or `fired`
    // entry can come of it.
    void follow_change();
    // The wake of committed changes (AppState::wake_engine), for run_engine.
    std::stop_source arm_wake() { return app_.wake_engine.arm(); }
    bool take_wake() { return app_.wake_engine.take(); }

private:
    void check_clock_jump();
    state::Instant corrected_now();
    // Answers whether `plan` differed from the last one sent, and was sent.
    bool send_if_changed(HostsPlan plan);
    void update_tray_title(const std::string& title);
    void start_background_tasks();

    state::AppState& app_;
    EnginePorts ports_;
    EngineHooks hooks_;
    HostsPlanSender sender_;
    TickRules rules_;
    // Readings of the previous tick; none before the first.
    std::optional<int64_t> previous_wall_ms_;
    std::optional<int64_t> previous_boot_ms_;
    std::optional<std::string> last_tray_title_;
    std::optional<HostsPlan> last_sent_;
};

// The body of the thread tamsel-engine: names the thread and ticks until a stop
// is requested; between ticks a committed change wakes it for follow_change(),
// and the next tick still comes when it was due.
void run_engine(Engine& engine, platform::Clock& clock, std::stop_token stop);

}  // namespace tamsel::engine
