/*
 * Runs one pass of the nudges. First it hides expired nudges and rings the hourly chime. Then,
 * while a focus run exists, it follows the session, shows check-in cards at an interval and polls
 * the front app for drift. Timing and drift memory live in NudgeState behind its own lock, while
 * focus texts and settings come from the app state under its data lock. Each helper holds one lock
 * at a time and releases it before calling the display, presence detection or the front-app probe.
 * Drift and check-in cards share the banner, and the read-along strip goes to the marquee beside a
 * repeat drift card.
 */
#include "shell/nudges.hpp"

#include <algorithm>
#include <string>

#include "base/log.hpp"
#include "base/text_case.hpp"
#include "commands/frame.hpp"
#include "shell/frontapp.hpp"
#include "shell/on_task.hpp"
#include "shell/presenting.hpp"
#include "state/change_queue.hpp"
#include "state/data.hpp"
#include "state/focus.hpp"
#include "state/settings_ops.hpp"
#include "state/store.hpp"

namespace tamsel::shell {

namespace {

// The instant a card shows, which its time on screen counts from.
MonoTime shown_at(const NudgesContext& context, MonoTime pass_began)
{
    // The later of the two readings, so a card's time on screen never counts from before the pass
    // began.
    return context.monotonic_now ? std::max(context.monotonic_now(), pass_began) : pass_began;
}

int64_t whole_seconds(MonoTime from, MonoTime to)
{
    // Truncates toward zero: 1.9 s counts as 1.
    return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

bool seconds_passed_below(const std::optional<MonoTime>& since, MonoTime now, uint64_t limit)
{
    // False when there is no earlier instant, so a thing never done counts as due. Example: 5 s
    // since with a limit of 8 gives true, meaning not yet due.
    return since && whole_seconds(*since, now) < static_cast<int64_t>(limit);
}

// What one pass reads of the state, under one lock.
struct FocusView {
    std::optional<state::FocusTexts> texts;
    bool on_break_or_paused = false;
    bool presenting = false;
};

FocusView read_focus(state::AppState& app)
{
    state::Instant now = state::clock_now();
    auto data = app.lock_data();
    FocusView view;
    view.texts = state::focus_texts_at(*data, now);
    view.presenting = data->presenting;
    // Without a focus run the flag stays false; a break run or a paused run sets it.
    if (data->focus)
        view.on_break_or_paused =
            data->focus->kind != state::RUN_KIND_FOCUS || data->focus->paused_remaining.has_value();
    return view;
}

Cfg cfg_of(const state::Settings& settings)
{
    json::Value value = state::settings_to_value(settings);
    return read_cfg(&value);
}

void hide_expired(NudgeDisplay& display, MonoTime now)
{
    bool banner = false;
    bool marquee = false;
    {
        auto state = display.memory().lock();
        // Only slots whose hide_at is at or before now; a slot without hide_at stays until
        // something hides it.
        banner = state->banner && state->banner->hide_at && *state->banner->hide_at <= now;
        marquee = state->marquee && state->marquee->hide_at && *state->marquee->hide_at <= now;
    }
    // These run after the lock is released because hide takes the same lock.
    if (banner) display.hide(WINDOW_BANNER);
    if (marquee) display.hide(WINDOW_MARQUEE);
}

void play_chime_sound(platform::SoundPlayer& sounds, const ChimeCfg& cfg)
{
    std::string name = chime_sound_name(cfg);
    // When the configured sound is missing, "Glass" is played instead; a playback failure is only
    // logged.
    if (!sounds.has_system_sound(name)) name = "Glass";
    if (auto played = sounds.play_system_sound(name); !played)
        log::debug(log::TARGET_SHELL, "chime sound failed: {}", played.error().message);
}

void ring_chime(NudgesContext& context, MonoTime now, const LocalTime& local)
{
    // Only a pass at minute 0 can ring.
    if (local.minute != 0) return;
    {
        auto state = context.display.memory().lock();
        ChimeHour hour{local.date, static_cast<int>(local.hour)};
        // Each hour is handled once, whatever happens next.
        if (state->last_chime == hour) return;
        state->last_chime = hour;
    }
    Cfg cfg;
    bool presenting = false;
    {
        auto data = context.commands.state.lock_data();
        cfg = cfg_of(data->settings);
        presenting = data->presenting;
    }
    if (!cfg.chime.enabled || !chime_hour_in_window(cfg.chime, local.hour)) return;
    if (presenting) return;
    if (cfg.nudges.pause_when_sharing && is_presenting(context.presence)) return;
    // A banner of any kind already up blocks the chime, which is dropped rather than queued.
    if (context.display.memory().lock()->banner) return;
    Nudge chime{.kind = std::string(NUDGE_CHIME), .chime_time = chime_time_text(local.hour)};
    context.display.show(WINDOW_BANNER, chime, CHIME_SECONDS, shown_at(context, now));
    play_chime_sound(context.sounds, cfg.chime);
    context.flash_tray(6);
}

// No focus run: a session that was followed has ended; its nudges go.
void stop_following(NudgeDisplay& display)
{
    bool hide_banner = false;
    bool hide_marquee = false;
    {
        auto state = display.memory().lock();
        // Runs once per ended session, because following is cleared here and is set again only by
        // follow_session.
        if (!state->following) return;
        state->following = false;
        state->drift.reset();
        state->snooze_until.reset();
        // A chime banner stays up, since it belongs to no session; check-in and drift cards hide.
        hide_banner = state->banner && state->banner->kind != NUDGE_CHIME;
        hide_marquee = state->marquee.has_value();
    }
    if (hide_banner) display.hide(WINDOW_BANNER);
    if (hide_marquee) display.hide(WINDOW_MARQUEE);
}

void follow_session(Locked<NudgeState>& memory, MonoTime now, const state::FocusTexts& texts)
{
    auto state = memory.lock();
    // The reset happens once at a session's start; later passes leave the state alone.
    if (state->following) return;
    state->following = true;
    // Stamping the start means the first check-in comes a full interval into the session.
    state->last_checkin = now;
    state->last_poll.reset();
    state->drift.reset();
    state->snooze_until.reset();
    state->on_task_app.reset();
    state->learn_until.reset();
    // With no on-task apps known, the first off-task app seen in the next 45 s is learned as a
    // task app instead of counted as drift.
    if (texts.on_task_apps.empty()) state->learn_until = now + LEARN_WINDOW;
}

void check_in(NudgesContext& context, MonoTime now, const state::FocusTexts& texts, bool presenting,
              const Cfg& cfg)
{
    {
        auto state = context.display.memory().lock();
        if (seconds_passed_below(state->last_checkin, now, checkin_interval_sec(cfg.nudges)))
            return;
        // Stamped even when the card is then held back by a drift banner or by quiet, so the next
        // try waits a full interval.
        state->last_checkin = now;
        // A drift card on the banner takes precedence over the check-in.
        if (state->banner && state->banner->kind == NUDGE_DRIFT) return;
    }
    if (nudges_quiet(texts, presenting, cfg.nudges, context.presence)) return;
    Nudge checkin{.kind = std::string(NUDGE_CHECKIN),
                  .task_title = texts.task_title,
                  .remaining_label = texts.remaining_label};
    context.display.show(WINDOW_BANNER, checkin, CHECKIN_SECONDS, shown_at(context, now));
}

void count_drift(state::AppState& app)
{
    auto data = app.lock_data();
    if (!data->focus) return;
    data->focus->drift_count += 1;
    // The caller calls this only for a drift's first card, so each drift counts once.
    save_state(app.data_dir(), *data);
}

// What a due drift card shows.
struct DriftCard {
    std::string target;
    uint64_t away = 0;
    bool first = false;
    bool read = false;
};

// The card a drift to `target` brings: none when no card is due (yet).
std::optional<DriftCard> due_drift_card(NudgesContext& context, MonoTime now,
                                        const std::string& target, const state::FocusTexts& texts,
                                        bool presenting, const Cfg& cfg)
{
    uint64_t interval = checkin_interval_sec(cfg.nudges);
    bool snoozed = false;
    {
        auto state = context.display.memory().lock();
        // A new drift begins now, with no card shown yet.
        if (!state->drift) state->drift = DriftRecord{target, now, std::nullopt, false};
        // The drift keeps its beginning when it moves on to another target.
        state->drift->target = target;
        // While snoozed there is no card; once the snooze runs out it is cleared, and the card
        // shows even inside the grace or the interval.
        if (state->snooze_until && now < *state->snooze_until) return std::nullopt;
        snoozed = state->snooze_until.has_value();
        state->snooze_until.reset();
        const DriftRecord& drift = *state->drift;
        int64_t away = whole_seconds(drift.since, now);
        // After a snooze the card returns at once.
        if (!snoozed) {
            // Example: a grace of 30 s and a drift begun 20 s ago gives no card; at 30 s the first
            // card is due. Repeat cards then wait a full check-in interval each.
            if (drift.last_shown) {
                if (seconds_passed_below(drift.last_shown, now, interval)) return std::nullopt;
            } else if (away < static_cast<int64_t>(cfg.nudges.drift_grace_sec)) {
                return std::nullopt;
            }
        }
    }
    // Asked with no lock held: the detection may run programs.
    bool quiet = nudges_quiet(texts, presenting, cfg.nudges, context.presence);
    // Locked again because the state may have changed while unlocked.
    auto state = context.display.memory().lock();
    // An action may have ended the drift meanwhile.
    if (!state->drift) return std::nullopt;
    DriftRecord& drift = *state->drift;
    // While quiet, the card counts as shown, so the next one waits a full interval and is treated
    // as a repeat.
    if (quiet) {
        drift.last_shown = now;
        return std::nullopt;
    }
    DriftCard card;
    card.target = drift.target;
    // Clamped at zero before the cast to unsigned.
    card.away = static_cast<uint64_t>(std::max<int64_t>(whole_seconds(drift.since, now), 0));
    card.first = !drift.last_shown;
    // The strip joins the second or a later card, never one right after a snooze, and at most once
    // per drift through read_shown.
    card.read = !snoozed && !card.first && cfg.nudges.read_with_me && !drift.read_shown;
    if (card.read) drift.read_shown = true;
    drift.last_shown = now;
    return card;
}

void watch_drift(NudgesContext& context, MonoTime now, const state::FocusTexts& texts,
                 bool presenting, const Cfg& cfg)
{
    {
        auto state = context.display.memory().lock();
        // The front app is probed at most every POLL_INTERVAL, although the pass runs every
        // second.
        if (seconds_passed_below(state->last_poll, now, POLL_INTERVAL.count())) return;
        state->last_poll = now;
    }
    auto app = context.front.frontmost_app(FRONT_APP_WAIT);
    if (!app) return;
    std::optional<std::string> host = browser_host(context.scripts, *app);
    // This program's own windows and ignored apps neither start nor end a drift.
    if (app->pid == context.own_pid || app->bundle_id == OWN_BUNDLE_ID ||
        is_ignored_app_name(app->name) || is_ignored_app_name(app->process))
        return;
    OnTaskVerdict verdict = decide_on_task(app->name, host, texts.on_task_apps);
    if (verdict.on_task) {
        note_on_task(context.display, app->name);
        return;
    }
    // An off-task verdict without a target is ignored.
    if (verdict.target.empty()) return;
    bool learn = false;
    {
        auto state = context.display.memory().lock();
        // Cleared on use, so at most one app is learned per window, and only while the session
        // still has no on-task apps.
        if (state->learn_until && now < *state->learn_until && texts.on_task_apps.empty()) {
            state->learn_until.reset();
            learn = true;
        }
    }
    if (learn) {
        // A failed save was logged with it; the learned app is tried again next time.
        (void)add_task_app(context.commands, verdict.target);
        note_on_task(context.display, app->name);
        return;
    }
    auto card = due_drift_card(context, now, verdict.target, texts, presenting, cfg);
    if (!card) return;
    if (card->first) count_drift(context.commands.state);
    Nudge drift{.kind = std::string(NUDGE_DRIFT),
                .task_title = texts.task_title,
                .remaining_label = texts.remaining_label,
                .drift_target = card->target,
                .drift_seconds = card->away};
    // No hide time: the drift card stays until an on-task app or the end of the session hides it.
    context.display.show(WINDOW_BANNER, drift, std::nullopt, now);
    if (card->read) {
        Nudge read{.kind = std::string(NUDGE_READ),
                   .task_title = texts.task_title,
                   .read_line = texts.read_line,
                   .read_label = cfg.nudges.read_label};
        context.display.show(WINDOW_MARQUEE, read, READ_SECONDS, shown_at(context, now));
    }
}

}  // namespace

bool nudges_quiet(const state::FocusTexts& texts, bool presenting, const NudgeCfg& cfg,
                  platform::PresenceSignals& presence)
{
    return texts.presenting || presenting || (cfg.pause_when_sharing && is_presenting(presence));
}

void clear_drift(Locked<NudgeState>& memory)
{
    auto state = memory.lock();
    state->drift.reset();
    state->snooze_until.reset();
}

void note_on_task(NudgeDisplay& display, std::string_view app)
{
    bool hide_card = false;
    {
        auto state = display.memory().lock();
        state->on_task_app = std::string(app);
        // The banner hides only when a drift was under way and the banner shows a drift card; a
        // check-in stays.
        bool drifting = state->drift.has_value();
        state->drift.reset();
        hide_card = drifting && state->banner && state->banner->kind == NUDGE_DRIFT;
    }
    if (hide_card) display.hide(WINDOW_BANNER);
}

Result<void> add_task_app(commands::CommandContext& context, std::string_view target)
{
    std::string entry(trim_space(target));
    // A target of only spaces changes nothing and succeeds.
    if (entry.empty()) return {};
    auto added = commands::run_in_transaction(context, [&](state::Data& data, state::Instant) {
        // Without a focus run the transaction succeeds with no change.
        if (!data.focus) return Result<void>{};
        auto append_unique = [&](std::vector<std::string>& list) {
            if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
        };
        append_unique(data.focus->on_task_apps);
        // A session without a category uses the "general" list; the map creates the list when it
        // is missing.
        append_unique(data.settings.task_apps[data.focus->category.value_or("general")]);
        state::touch_settings(data);
        return Result<void>{};
    });
    if (!added) return tl::unexpected(added.error());
    return {};
}

void nudges_pass(NudgesContext& context, MonoTime now, const LocalTime& local)
{
    // hide empties the slot at once, so a banner that expires in this pass no longer blocks the
    // chime below.
    hide_expired(context.display, now);
    ring_chime(context, now, local);

    FocusView view = read_focus(context.commands.state);
    if (!view.texts) {
        stop_following(context.display);
        return;
    }
    const state::FocusTexts& texts = *view.texts;
    Cfg cfg = cfg_of(texts.settings);
    // The session is followed even with nudges disabled, so its start is still stamped.
    follow_session(context.display.memory(), now, texts);
    if (!cfg.nudges.enabled) return;
    // During a break or a pause, the check-in clock restarts and the drift is forgotten, so
    // resuming waits a full interval.
    if (view.on_break_or_paused) {
        auto state = context.display.memory().lock();
        state->last_checkin = now;
        state->drift.reset();
        return;
    }
    check_in(context, now, texts, view.presenting, cfg);
    if (cfg.nudges.drift_enabled) watch_drift(context, now, texts, view.presenting, cfg);
}

}  // namespace tamsel::shell
