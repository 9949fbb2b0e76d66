// CPU of the nudges thread per minute of a focus session: 60 passes of the loop
// with a front-app poll every 2 s, on the large state. One benchmark iteration is
// one minute of passes, so the CPU time per iteration is the figure per minute
// (the target is under 20 ms). On task the user switches between an app and a
// browser on a listed site; drifting, the card is up and repeats only once per
// check-in interval.

#include <benchmark/benchmark.h>

#include <memory>

#include "large_state.hpp"
#include "platform/sim/recording_shell.hpp"
#include "platform/sim/sim_desktop_input.hpp"
#include "platform/sim/sim_front_app.hpp"
#include "platform/sim/sim_presence.hpp"
#include "shell/nudges.hpp"
#include "shell/nudges_thread.hpp"
#include "state/focus.hpp"

namespace {

using namespace tamsel;
using namespace std::chrono_literals;

// Windows that exist but draw nothing.
class QuietWindows final : public shell::NudgeWindows {
public:
    void emit_to_window(std::string_view, std::string_view, std::string_view) override {}
    bool window_exists(std::string_view) override { return true; }
    std::optional<shell::NudgeMonitor> monitor_under_mouse() override
    {
        return shell::NudgeMonitor{0, 0, 2880, 1800, 2};
    }
    double screen_top_inset(const shell::NudgeMonitor&) override { return 24; }
    void set_size(std::string_view, double, double) override {}
    void set_physical_position(std::string_view, double, double) override {}
    void set_ignore_cursor_events(std::string_view) override {}
    void show_without_focus(std::string_view) override {}
    void hide(std::string_view) override {}
    void run_after(std::chrono::milliseconds, std::function<void()> task) override { task(); }
};

struct Desk {
    Desk()
    {
        state::Data data = bench::large_state(bench::real_adult_domains());
        data.settings.nudges.drift_enabled = true;
        data.settings.nudges.read_with_me = true;
        data.focus = state::new_focus_run(state::clock_now(), "focus", data.tasks.front().id,
                                          data.tasks.front().title, std::nullopt, 240, std::nullopt,
                                          {"Xcode", "github.com"});
        app = std::make_unique<state::AppState>("/nonexistent", std::move(data), false);
        commands = std::make_unique<commands::CommandContext>(
            commands::CommandContext{*app, events, notifier, api});
        context = std::make_unique<shell::NudgesContext>(shell::NudgesContext{
            *commands, display, apps, apps, presence, sounds, [](unsigned) {}, 1, {}});
    }

    std::unique_ptr<state::AppState> app;
    platform::sim::RecordingEvents events;
    platform::sim::RecordingNotifier notifier;
    sync::ApiClient api{"http://127.0.0.1:1"};  // never called by the nudges
    std::unique_ptr<commands::CommandContext> commands;
    shell::Locked<shell::NudgeState> memory;
    QuietWindows windows;
    shell::NudgeDisplay display{memory, windows};
    platform::sim::SimFrontApp apps;
    platform::sim::SimPresence presence;
    platform::sim::SimSounds sounds;
    std::unique_ptr<shell::NudgesContext> context;
    shell::LocalTime local{"2026-03-31", 10, 30};
};

void run_minute(Desk& desk, shell::MonoTime& now, bool drifting)
{
    for (int second = 0; second < 60; ++second) {
        if (drifting)
            desk.apps.set_front_app({"Slack", "com.tinyspeck.slackmacgap", 501}, std::nullopt);
        else if (second % 4 < 2)
            desk.apps.set_front_app({"Xcode", "com.apple.dt.Xcode", 500}, std::nullopt);
        else
            desk.apps.set_front_app({"Safari", "com.apple.Safari", 502},
                                    "https://docs.github.com/en/actions");
        now += 1s;
        shell::nudges_pass(*desk.context, now, desk.local);
    }
}

void BM_NudgesMinute(benchmark::State& st)
{
    const bool drifting = st.range(0) == 1;
    Desk desk;
    shell::MonoTime now{std::chrono::hours(1000)};
    // Settle: the session is followed and, drifting, the first card is up.
    run_minute(desk, now, drifting);
    run_minute(desk, now, drifting);
    for (auto _ : st) run_minute(desk, now, drifting);
    st.SetLabel(drifting ? "drifting" : "on task");
}
BENCHMARK(BM_NudgesMinute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The chime's reading of the local time, once per pass.
void BM_LocalTime(benchmark::State& st)
{
    for (auto _ : st) benchmark::DoNotOptimize(shell::local_time_now());
}
BENCHMARK(BM_LocalTime);

}  // namespace

BENCHMARK_MAIN();
