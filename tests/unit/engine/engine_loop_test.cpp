#include "engine/engine_loop.hpp"

#include <gtest/gtest.h>

#include "captured_log.hpp"
#include "platform/sim/manual_clock.hpp"
#include "platform/sim/recording_shell.hpp"
#include "state/store.hpp"
#include "support/state_transaction.hpp"
#include "support/testing.hpp"
#include "tick_fixture.hpp"

namespace tamsel::engine {
namespace {

using namespace std::chrono_literals;

// 2026-03-10 09:00:00.040 in the test zone.
constexpr int64_t START_WALL_MS = 1'773'151'200'040;

class EngineLoop : public ::testing::Test {
protected:
    EngineLoop()
    {
        state::store_clock_correction(0);
        // The sync timers are read on the same clock as the engine's, as in the program.
        state::install_clock(&clock_);
        state::Data data = testing::empty_data();
        data.adult_version = "v7";
        app_ = std::make_unique<state::AppState>(dir_.path(), std::move(data), false);
        auto channel = make_hosts_plan_channel();
        receiver_.emplace(std::move(channel.receiver));
        EngineHooks hooks;
        hooks.spawn_time_check = [this] { ++time_checks_; };
        hooks.background_sync = [this] { ++syncs_; };
        hooks.after_change = [this] { ++after_changes_; };
        hooks.refresh_adult_list = [this](std::optional<std::string> v) {
            refreshes_.push_back(v);
        };
        engine_ = std::make_unique<Engine>(*app_, EnginePorts{events_, notifier_, tray_, clock_},
                                           std::move(hooks), std::move(channel.sender));
    }
    ~EngineLoop() override
    {
        state::install_clock(nullptr);
        state::store_clock_correction(0);
    }

    std::vector<platform::sim::RecordedEvent> events_named(const std::string& name) const
    {
        std::vector<platform::sim::RecordedEvent> out;
        for (auto& e : events_.events())
            if (e.event == name) out.push_back(e);
        return out;
    }
    std::optional<HostsPlan> newest_plan()
    {
        platform::sim::ManualClock waits;
        return receiver_->receive_newest(waits, waits.monotonic_now()).plan;
    }
    // One tick followed by its sleep, as the thread does.
    void run_tick() { clock_.sleep_until(clock_.monotonic_now() + engine_->tick(), {}); }

    testing::ScopedTimeZone zone_{testing::TEST_ZONE};
    testing::TempDir dir_;
    platform::sim::RecordingEvents events_;
    platform::sim::RecordingNotifier notifier_;
    platform::sim::RecordingTray tray_;
    platform::sim::ManualClock clock_{START_WALL_MS};
    std::unique_ptr<state::AppState> app_;
    std::optional<HostsPlanReceiver> receiver_;
    std::unique_ptr<Engine> engine_;
    int time_checks_ = 0;
    int syncs_ = 0;
    int after_changes_ = 0;
    std::vector<std::optional<std::string>> refreshes_;
};

TEST_F(EngineLoop, TicksSendThePlanTellThePagesAndAlignToTheSecond)
{
    EXPECT_EQ(engine_->tick(), 965ms);
    ASSERT_TRUE(newest_plan().has_value());
    auto ticks = events_named("tick");
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(
        ticks[0].payload,
        R"({"now":"2026-03-10T14:00:00.040Z","focus_remaining_sec":null,"block_remaining_sec":null})");
    // The first tick set the rollover date, so the pages got a new view; the second did not.
    EXPECT_EQ(events_named("state_changed").size(), 1u);
    EXPECT_TRUE(state::load_state(dir_.path()).last_rollover_date == "2026-03-10");

    clock_.advance(965ms);
    EXPECT_EQ(engine_->tick(), 1000ms);
    // Unchanged, the plan is not sent again: the worker keeps the one it has.
    EXPECT_FALSE(newest_plan().has_value());
    EXPECT_EQ(events_named("tick").size(), 2u);
    EXPECT_EQ(events_named("state_changed").size(), 1u);
    // An empty title is set once, not at every tick.
    EXPECT_EQ(tray_.titles(), std::vector<std::string>{""});

    clock_.advance(955ms);  // the tick ends 960 ms into its second
    EXPECT_EQ(engine_->tick(), 55ms);
}

TEST_F(EngineLoop, TrayShowsTheStretchCountdownAndNoticesAreShown)
{
    run_tick();
    {
        auto data = app_->lock_data();
        data->locks = {testing::quick_lock("q", testing::on_march(10, 9, 0, 2),
                                           testing::on_march(10, 9, 2, 7))};
        data->settings.sites = {{"a.com", "A", "social", true}};
        data->settings.block_warning_min = 0;
    }
    run_tick();  // 09:00:01.005
    run_tick();  // 09:00:02.005: the block has started
    EXPECT_EQ(tray_.titles(), (std::vector<std::string>{"", "2:04"}));
    EXPECT_EQ(notifier_.notifications().size(), 1u);
    EXPECT_EQ(notifier_.notifications()[0].title, "Quick block started");
    auto plan = newest_plan();
    ASSERT_TRUE(plan && plan->sections.size() == 1);
    EXPECT_EQ(events_named("state_changed").size(), 2u);
    auto ticks = events_named("tick");
    EXPECT_NE(ticks.back().payload.find(R"("block_remaining_sec":124)"), std::string::npos);
}

TEST_F(EngineLoop, ACommittedChangeSendsThePlanAtOnceAndDoublesNothing)
{
    run_tick();  // 09:00:01.005
    while (newest_plan()) {
    }
    const size_t events_before = events_.events().size();
    // A command starts a block that began a moment ago, between two ticks.
    auto committed = testing::run_state_transaction(
        *app_,
        [](state::Data& d, state::Instant) -> Result<void> {
            d.locks = {testing::quick_lock("q", testing::on_march(10, 9, 0, 1),
                                           testing::on_march(10, 9, 30, 0))};
            d.settings.sites = {{"a.com", "A", "social", true}};
            return {};
        },
        [](const state::Snapshot&) {});
    ASSERT_OK(committed);
    ASSERT_TRUE(engine_->take_wake());
    EXPECT_FALSE(engine_->take_wake());
    EXPECT_TRUE(engine_->arm_wake().get_token().stop_possible());

    const state::Data before = *app_->lock_data();
    engine_->follow_change();
    auto plan = newest_plan();
    ASSERT_TRUE(plan && plan->sections.size() == 1) << "the block reaches the worker at once";
    EXPECT_EQ(plan->sections[0].domains, std::vector<std::string>{"a.com"});
    // No rule ran: nothing changed, noticed, flashed or emitted.
    EXPECT_EQ(*app_->lock_data(), before);
    EXPECT_TRUE(notifier_.notifications().empty());
    EXPECT_TRUE(tray_.flashes().empty());
    EXPECT_EQ(events_.events().size(), events_before);
    // The same plan is not sent twice. Each change is passed on to the threads
    // that sleep while there is nothing to do.
    engine_->follow_change();
    EXPECT_FALSE(newest_plan());
    EXPECT_EQ(after_changes_, 2);

    // The tick notices the block once, however often changes woke the engine.
    run_tick();
    engine_->follow_change();
    run_tick();
    ASSERT_EQ(notifier_.notifications().size(), 1u);
    EXPECT_EQ(notifier_.notifications()[0].title, "Quick block started");
}

TEST_F(EngineLoop, WakesBetweenTicksNeverRingAnAlarmTwice)
{
    run_tick();  // 09:00:01.005
    // A command adds an alarm for this very minute, between two ticks.
    ASSERT_OK(testing::run_state_transaction(
        *app_,
        [](state::Data& d, state::Instant) -> Result<void> {
            d.alarms = {state::Alarm{"al", "Stand up", "09:00", {}, "Glass", 10, true, ""}};
            return {};
        },
        [](const state::Snapshot&) {}));
    // Woken again and again before the tick: the alarm is not rung by a wake.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(engine_->take_wake() || i > 0);
        engine_->follow_change();
    }
    EXPECT_TRUE(app_->lock_data()->fired.empty());
    EXPECT_TRUE(notifier_.notifications().empty());
    EXPECT_TRUE(tray_.flashes().empty());

    // The tick rings it once, its block included; wakes and ticks after it add nothing.
    run_tick();
    const size_t notices = notifier_.notifications().size();
    ASSERT_GE(notices, 1u);
    ASSERT_EQ(app_->lock_data()->fired.size(), 1u);
    ASSERT_EQ(tray_.flashes().size(), 1u);
    for (int i = 0; i < 3; ++i) {
        engine_->follow_change();
        run_tick();
    }
    EXPECT_EQ(notifier_.notifications().size(), notices);
    EXPECT_EQ(app_->lock_data()->fired.size(), 1u);
    EXPECT_EQ(tray_.flashes().size(), 1u);
    EXPECT_EQ(app_->lock_data()->locks.size(), 1u) << "the alarm's block is started once";
}

TEST(ChangeSignal, ANoticeBeforeTheSleepIsNotLost)
{
    state::ChangeSignal signal;
    EXPECT_FALSE(signal.arm().stop_requested());
    signal.notify();
    EXPECT_TRUE(signal.arm().stop_requested()) << "pending: the next sleep ends at once";
    EXPECT_TRUE(signal.take());
    EXPECT_FALSE(signal.arm().stop_requested());
    std::stop_source armed = signal.arm();
    signal.notify();
    EXPECT_TRUE(armed.stop_requested()) << "a sleeping engine wakes";
}

TEST_F(EngineLoop, ClockSetForwardIsCorrectedAndChecked)
{
    testing::start_log_capture();
    run_tick();
    clock_.set_wall_ms(clock_.wall_ms() + 600'000);
    run_tick();
    EXPECT_EQ(state::clock_correction_ms(), -600'000);
    EXPECT_EQ(time_checks_, 1);
    EXPECT_EQ(
        testing::captured_log(),
        std::vector<std::string>{
            "[WARN] system clock jumped 600 s; correcting by -600 s until the server confirms"});
    EXPECT_EQ(state::load_state(dir_.path()).clock_offset_ms, -600'000);
    // The corrected time runs on as before.
    EXPECT_NE(events_named("tick").back().payload.find("2026-03-10T14:00:01.005Z"),
              std::string::npos);

    // An hour asleep moves the wall clock and the boot clock alike: no jump.
    clock_.suspend(3600s);
    run_tick();
    EXPECT_EQ(time_checks_, 1);
    EXPECT_EQ(state::clock_correction_ms(), -600'000);
}

TEST_F(EngineLoop, BackgroundWorkWhenSignedOut)
{
    state::request_sync(*app_);
    run_tick();
    EXPECT_EQ(refreshes_, (std::vector<std::optional<std::string>>{"v7"}));
    EXPECT_EQ(syncs_, 0);
    EXPECT_FALSE(app_->lock_sync_timers()->wanted_since.has_value());

    clock_.advance(1795s);
    run_tick();
    EXPECT_EQ(refreshes_.size(), 1u);
    clock_.advance(5s);
    run_tick();
    EXPECT_EQ(refreshes_.size(), 2u);
}

TEST_F(EngineLoop, BackgroundSyncWhenSignedIn)
{
    app_->lock_data()->account.signed_in = true;
    run_tick();
    EXPECT_EQ(syncs_, 1);  // never synced: stale

    app_->lock_sync_timers()->last_sync = clock_.monotonic_now();
    run_tick();
    EXPECT_EQ(syncs_, 1);

    // A change waits 2 s before it is uploaded.
    app_->lock_data()->pending.push_back({"task", "t1", json::Value(), "", false});
    state::request_sync(*app_);
    run_tick();
    run_tick();
    EXPECT_EQ(syncs_, 1);  // about 1 s
    run_tick();
    EXPECT_EQ(syncs_, 2);  // about 2 s

    app_->sync_running = true;
    clock_.advance(120s);
    run_tick();
    EXPECT_EQ(syncs_, 2);
}

}  // namespace
}  // namespace tamsel::engine
