/*
 * Scaffolding for the nudges loop. FakeNudgeWindows records every window request and keeps delayed
 * tasks under one mutex. NudgesFixture wires a real AppState in a temporary directory, the
 * simulated front-app, presence and sound ports, and those windows into one NudgesContext. Members
 * are declared in dependency order, because each later member is built from earlier ones. Tests
 * move time by passing an offset from t0_ to pass, which runs one nudges pass with the current
 * local_.
 */
#pragma once

// A nudges context on a real AppState in a temporary directory, the simulated
// desktop's ports, and windows that record what was asked of them. Time is
// handed to each pass by the test.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/json_parse.hpp"
#include "base/try.hpp"
#include "platform/sim/recording_shell.hpp"
#include "platform/sim/sim_desktop_input.hpp"
#include "platform/sim/sim_front_app.hpp"
#include "platform/sim/sim_presence.hpp"
#include "shell/nudges.hpp"
#include "state/focus.hpp"
#include "support/testing.hpp"

namespace tamsel::shell::testing {

// A window port that opens nothing. Emits are parsed and kept as JSON, positions, shows and hides
// are appended by label, and delayed tasks wait in timers until run_timers is called.
class FakeNudgeWindows final : public NudgeWindows {
public:
    struct Emitted {
        std::string window;
        std::string event;
        json::Value payload;
    };

    void emit_to_window(std::string_view label, std::string_view event,
                        std::string_view payload) override
    {
        std::lock_guard lock(mutex_);
        // Payloads are stored parsed, so the query helpers below can read fields such as kind by
        // name.
        emitted.push_back(
            {std::string(label), std::string(event), TAMSEL_MUST(json::parse_json(payload))});
    }
    // Every window reports that it exists, so the display always goes down the path for an
    // existing window.
    bool window_exists(std::string_view) override { return true; }
    std::optional<NudgeMonitor> monitor_under_mouse() override
    {
        // The same monitor is under the mouse on every call, with the values the frame test uses
        // for its banner case.
        return NudgeMonitor{0, 0, 2880, 1800, 2};
    }
    // A top inset of 24 for whatever monitor is asked about.
    double screen_top_inset(const NudgeMonitor&) override { return 24; }
    void set_size(std::string_view, double, double) override {}
    void set_physical_position(std::string_view label, double x, double y) override
    {
        std::lock_guard lock(mutex_);
        positions.push_back({std::string(label), x, y});
    }
    void set_ignore_cursor_events(std::string_view) override {}
    void show_without_focus(std::string_view label) override
    {
        std::lock_guard lock(mutex_);
        shown.emplace_back(label);
    }
    void hide(std::string_view label) override
    {
        std::lock_guard lock(mutex_);
        hidden.emplace_back(label);
    }
    // The delay is dropped: a task only runs when the test calls run_timers.
    void run_after(std::chrono::milliseconds, std::function<void()> task) override
    {
        std::lock_guard lock(mutex_);
        timers.push_back(std::move(task));
    }

    // Runs the hiding timers started so far, as if 450 ms had passed.
    void run_timers()
    {
        // The tasks are swapped out under the lock and run outside it. A task that calls back into
        // this class therefore does not block on mutex_, and tasks queued while these run wait for
        // the next run_timers.
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(mutex_);
            due.swap(timers);
        }
        for (auto& task : due) task();
    }

    // The `nudge` events sent so far, as "window:kind".
    std::vector<std::string> nudges() const
    {
        std::vector<std::string> out;
        for (const auto& e : emitted)
            if (e.event == "nudge")
                out.push_back(e.window + ":" + e.payload.find("kind")->as_string());
        return out;
    }
    std::vector<std::string> hides() const
    {
        std::vector<std::string> out;
        for (const auto& e : emitted)
            if (e.event == "nudge_hide")
                out.push_back(e.window + ":" + e.payload.find("kind")->as_string());
        return out;
    }
    const json::Value& last_nudge() const
    {
        // Walks from the newest emit backwards, so the latest nudge payload wins; a static empty
        // value is returned when no nudge was sent.
        for (auto it = emitted.rbegin(); it != emitted.rend(); ++it)
            if (it->event == "nudge") return it->payload;
        static json::Value none;
        return none;
    }

    struct Position {
        std::string window;
        double x, y;
    };

    // The records are public, so tests clear and inspect them directly, as the nudges tests do
    // with emitted and hidden.
    std::mutex mutex_;
    std::vector<Emitted> emitted;
    std::vector<Position> positions;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
    std::vector<std::function<void()>> timers;
};

class NudgesFixture : public ::testing::Test {
protected:
    using Seconds = std::chrono::seconds;

    tamsel::testing::TempDir dir_;
    // dir_ is declared first, so the directory exists before the state is built on it; the tests
    // read the saved state back from the same path.
    state::AppState app_{dir_.path(), state::default_data(), false};
    platform::sim::RecordingEvents events_;
    platform::sim::RecordingNotifier notifier_;
    sync::ApiClient api_{"http://127.0.0.1:1"};  // nothing here calls the server
    commands::CommandContext commands_{app_, events_, notifier_, api_};
    // The nudge state shared by the display and the loop; tests read and set it through lock().
    Locked<NudgeState> memory_;
    FakeNudgeWindows windows_;
    NudgeDisplay display_{memory_, windows_};
    platform::sim::SimFrontApp front_;
    platform::sim::SimPresence presence_;
    platform::sim::SimSounds sounds_;
    std::vector<unsigned> flashes_;
    // front_ fills two ports, and the flash callback appends each value it gets to flashes_. The
    // nudges tests expect a front app whose pid is 4242 to count as neither on task nor a drift.
    NudgesContext context_{commands_,
                           display_,
                           front_,
                           front_,
                           presence_,
                           sounds_,
                           [this](unsigned s) { flashes_.push_back(s); },
                           4242,
                           {}};
    // Every pass time is an offset from this fixed base, so expectations such as t0_ + 62s match
    // the stored state exactly.
    const MonoTime t0_ = MonoTime{} + std::chrono::hours(1000);
    // The local wall time given to every pass; tests reassign it to move the chime's hour or day.
    LocalTime local_{"2026-01-01", 14, 30};

    // The change runs while the data lock is held, and the lock is released when edit returns.
    template <typename F>
    void edit(F&& change)
    {
        auto data = app_.lock_data();
        change(*data);
    }
    // A copy taken under the lock, safe to inspect after it is released.
    state::Data data() { return *app_.lock_data(); }

    // A 50-minute focus session on a task whose apps are `apps`.
    void start_session(std::vector<std::string> apps, bool drift = true, bool read = true)
    {
        // drift and read switch the drift and read-along settings. The run itself starts at the
        // real clock time, while passes use offsets from t0_.
        edit([&](state::Data& d) {
            d.settings.nudges.drift_enabled = drift;
            d.settings.nudges.read_with_me = read;
            d.focus = state::new_focus_run(state::clock_now(), state::RUN_KIND_FOCUS, "t1",
                                           "Write the intro", std::nullopt, 50, std::nullopt,
                                           std::move(apps));
        });
    }
    // One loop pass at t0_ plus at, using the current local_.
    void pass(Seconds at) { nudges_pass(context_, t0_ + at, local_); }
    void front(const char* name, const char* bundle = "com.example.app",
               std::optional<std::string> url = std::nullopt)
    {
        // Every front app set this way has pid 100, and the optional address stands for the
        // browser's current page.
        front_.set_front_app(platform::FrontApp{name, bundle, 100, {}}, std::move(url));
    }
};

}  // namespace tamsel::shell::testing
