#include "engine/engine_loop.hpp"

#include <pthread.h>

#include <algorithm>

#include "base/log.hpp"
#include "base/record.hpp"
#include "state/snapshot.hpp"
#include "state/store.hpp"

namespace tamsel::engine {

namespace {

using namespace std::chrono_literals;

constexpr auto SYNC_WANTED_AFTER = 2s;
constexpr auto SYNC_STALE_AFTER = 60s;
// Moved on before the refresh starts, so a refresh that fails is retried this
// much later; a good one sets its own, longer, pace.
constexpr auto ADULT_REFRESH_RETRY = 1800s;

// The payload of `tick`.
struct TickPayload {
    std::string now;
    std::optional<int64_t> focus_remaining_sec;
    std::optional<int64_t> block_remaining_sec;
};

}  // namespace
}  // namespace tamsel::engine

namespace tamsel::record {

template <>
struct Record<engine::TickPayload> {
    using S = engine::TickPayload;
    static constexpr std::string_view name = "TickPayload";
    static constexpr auto fields = std::make_tuple(
        field("now", &S::now), field("focus_remaining_sec", &S::focus_remaining_sec),
        field("block_remaining_sec", &S::block_remaining_sec));
};

}  // namespace tamsel::record

namespace tamsel::engine {

std::string tick_payload(state::Instant now, const TickOutcome& outcome)
{
    TickPayload payload{state::to_rfc3339(now), std::nullopt, outcome.block_remaining_sec};
    if (outcome.focus) payload.focus_remaining_sec = outcome.focus->remaining_sec;
    return record::to_compact_text(payload);
}

Engine::Engine(state::AppState& app, EnginePorts ports, EngineHooks hooks, HostsPlanSender sender)
    : app_(app), ports_(ports), hooks_(std::move(hooks)), sender_(std::move(sender))
{
}

void Engine::check_clock_jump()
{
    const int64_t wall = ports_.clock.wall_ms();
    const int64_t boot = ports_.clock.since_boot_ms();
    std::optional<int64_t> drift;
    if (previous_wall_ms_ && previous_boot_ms_)
        drift = clock_jump(*previous_wall_ms_, *previous_boot_ms_, wall, boot);
    previous_wall_ms_ = wall;
    previous_boot_ms_ = boot;
    if (!drift) return;

    const int64_t offset = state::store_clock_correction(state::clock_correction_ms() - *drift);
    log::warn(log::TARGET_ENGINE,
              "system clock jumped {} s; correcting by {} s until the server confirms",
              *drift / 1000, offset / 1000);
    {
        auto data = app_.lock_data();
        data->clock_offset_ms = offset;
        state::save_state(app_.data_dir(), *data);
    }
    if (hooks_.spawn_time_check) hooks_.spawn_time_check();
}

std::chrono::milliseconds Engine::tick()
{
    check_clock_jump();

    const state::Instant now = corrected_now();
    TickOutcome outcome;
    std::optional<state::Snapshot> snapshot;
    {
        auto data = app_.lock_data();
        outcome = rules_.apply(*data, now);
        // Sent when it changed: the worker keeps the newest and re-checks the
        // file on its own. Sent before the save, so that the hosts file is
        // written while the state is: with a large list the save takes as long
        // as the write.
        send_if_changed(std::move(outcome.plan));
        if (outcome.effects.data_changed) state::save_state(app_.data_dir(), *data);
        if (outcome.effects.snapshot) snapshot = state::build_snapshot(app_, *data, now);
    }
    const TickEffects& effects = outcome.effects;

    ports_.events.emit("tick", tick_payload(now, outcome));
    update_tray_title(tray_text(outcome.focus, outcome.block_remaining_sec));
    if (snapshot) ports_.events.emit("state_changed", state::write_snapshot(*snapshot));
    for (const auto& notice : effects.plain) ports_.notifier.notify(notice.title, notice.body, {});
    for (const auto& notice : effects.with_sound)
        ports_.notifier.notify(notice.title, notice.body, notice.sound);
    if (effects.flash_seconds > 0) ports_.tray.flash_tray(effects.flash_seconds);
    if (effects.sync) state::request_sync(app_);
    start_background_tasks();

    return sleep_until_next_tick(ports_.clock.wall_ms());
}

state::Instant Engine::corrected_now()
{
    // The corrected clock, read through the port so that tests pin it.
    return std::clamp(state::Instant(std::chrono::milliseconds(ports_.clock.wall_ms())) +
                          std::chrono::milliseconds(state::clock_correction_ms()),
                      state::EARLIEST_CORRECTED, state::LATEST_CORRECTED);
}

bool Engine::send_if_changed(HostsPlan plan)
{
    // Plans that share the permanent list compare it by pointer.
    if (last_sent_ && *last_sent_ == plan) return false;
    last_sent_ = plan;  // shares the permanent list: no domain is copied
    sender_.send(std::move(plan));
    return true;
}

void Engine::follow_change()
{
    const state::Instant now = corrected_now();
    HostsPlan plan;
    {
        auto data = app_.lock_data();
        plan = rules_.plan(*data, now);
    }
    // The same plan is not sent twice; the worker still looks again, as the
    // change may have allowed it to write (onboarding done).
    if (!send_if_changed(std::move(plan))) sender_.wake();
    if (hooks_.after_change) hooks_.after_change();
}

void Engine::update_tray_title(const std::string& title)
{
    // Set only on a change, so that an empty title is removed once and not at every tick.
    if (last_tray_title_ == title) return;
    ports_.tray.set_tray_title(title);
    last_tray_title_ = title;
}

void Engine::start_background_tasks()
{
    bool signed_in = false;
    size_t pending = 0;
    std::optional<std::string> adult_version;
    {
        auto data = app_.lock_data();
        signed_in = data->account.signed_in;
        pending = data->pending.size();
        adult_version = data->adult_version;
    }

    const auto now = ports_.clock.monotonic_now();
    bool wanted = false;
    bool stale = false;
    bool refresh = false;
    {
        auto timers = app_.lock_sync_timers();
        wanted =
            timers->wanted_since && pending > 0 && now - *timers->wanted_since >= SYNC_WANTED_AFTER;
        stale = !timers->last_sync || now - *timers->last_sync >= SYNC_STALE_AFTER;
        if (!timers->next_adult_refresh || *timers->next_adult_refresh <= now) {
            timers->next_adult_refresh = now + ADULT_REFRESH_RETRY;
            refresh = true;
        }
        if (!signed_in) timers->wanted_since.reset();
    }

    if (refresh && hooks_.refresh_adult_list) hooks_.refresh_adult_list(std::move(adult_version));
    if (signed_in && (wanted || stale) && !app_.sync_running.load() && hooks_.background_sync)
        hooks_.background_sync();
}

void run_engine(Engine& engine, platform::Clock& clock, std::stop_token stop)
{
    pthread_setname_np(pthread_self(), "tamsel-engine");
    while (!stop.stop_requested()) {
        const platform::Clock::TimePoint due = clock.monotonic_now() + engine.tick();
        while (!stop.stop_requested() && clock.monotonic_now() < due) {
            std::stop_source wake = engine.arm_wake();
            std::stop_callback forward(stop, [&wake] { wake.request_stop(); });
            clock.sleep_until(due, wake.get_token());
            if (engine.take_wake()) engine.follow_change();
        }
    }
}

}  // namespace tamsel::engine
