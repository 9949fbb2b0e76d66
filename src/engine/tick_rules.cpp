/*
 * Applies the time-driven rules of one tick to the locked Data in a fixed order and gathers what
 * they ask of the engine loop into a TickOutcome. Each rule writes its requests into the one
 * shared TickEffects. The stretch found after the reminders feeds the stretch notices, the hosts
 * plan and the block countdown. apply() alone changes data and the remembered stretch, while
 * plan() builds the same hosts plan without changing anything.
 */
#include "engine/tick_rules.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "engine/rollover.hpp"
#include "state/blocks.hpp"
#include "state/focus.hpp"

namespace tamsel::engine {

void end_finished_focus(state::Data& data, state::Instant now, TickEffects& effects)
{
    // A paused session or break is left running even with no time left; it can end here only once
    // it is resumed and runs out.
    if (!data.focus || data.focus->paused_remaining) return;
    if (state::focus_seconds_left(*data.focus, now) > 0) return;
    Notice notice;
    if (data.focus->kind == "break") {
        notice = {"Break's over", "Ready for the next one?", std::nullopt};
    } else {
        notice = {"Time's up",
                  fmt::format("Nice work on {}.", data.focus->task_title.value_or("your task")),
                  std::nullopt};
    }
    // Both kinds of notice get the chime's sound, which is why they are queued in with_sound
    // rather than plain.
    notice.sound = data.settings.chime.sound;
    // The notice text was read from data.focus above, before the session is ended here.
    state::end_focus(data, now, "timeup");
    effects.with_sound.push_back(std::move(notice));
    effects.flash(FLASH_FOCUS_ENDED_SEC);
    effects.changed_and_shown();
    effects.sync = true;
}

HostsPlan build_hosts_plan(const state::Data& data, state::PermanentDomains permanent,
                           const std::optional<state::BlockWindow>& stretch)
{
    HostsPlan plan;
    plan.permanent = std::move(permanent);
    if (stretch) {
        // Whatever the sources of the stretch, it blocks the same enabled sites.
        auto domains = state::enabled_site_domains(data.settings.sites);
        if (!domains.empty())
            plan.sections.push_back({"block", std::move(domains), state::to_rfc3339(stretch->end)});
    }
    return plan;
}

HostsPlan TickRules::plan(const state::Data& data, state::Instant now)
{
    const auto windows = state::block_windows(data, now);
    return build_hosts_plan(data, permanent_.get(data, now), state::block_window_at(windows, now));
}

TickOutcome TickRules::apply(state::Data& data, state::Instant now)
{
    TickOutcome out;
    TickEffects& effects = out.effects;

    // Rollover runs first, on the data as the previous tick left it.
    roll_over_day(data, now, effects);

    if (state::lift_forever_blocks(data, now) > 0) {
        effects.changed_and_shown();
        effects.sync = true;
    }

    end_finished_focus(data, now, effects);

    auto windows = state::block_windows(data, now);
    const auto reminders = collect_reminders(data, now, windows);
    fire_reminders(data, now, reminders, effects);

    // After the reminders, so that a block an alarm started is in the stretch: only an
    // alarm with a block can have changed the locks.
    if (std::any_of(reminders.begin(), reminders.end(),
                    [](const Reminder& r) { return r.block_minutes.has_value(); }))
        windows = state::block_windows(data, now);
    const auto stretch = state::block_window_at(windows, now);
    std::optional<StretchMemory> current;
    if (stretch) current = remember_stretch(*stretch);
    // On the first tick previous_stretch_ is empty, and first_tick_ keeps a stretch that was
    // already running from showing a started notice.
    note_stretch_change(previous_stretch_, current, first_tick_, effects);
    previous_stretch_ = std::move(current);
    first_tick_ = false;

    out.plan = build_hosts_plan(data, permanent_.get(data, now), stretch);

    if (data.focus)
        out.focus = FocusCountdown{state::focus_seconds_left(*data.focus, now),
                                   data.focus->paused_remaining.has_value()};
    if (stretch) {
        // The cast truncates: an end 90.6 s away gives 90, and an end already passed is held at 0.
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(stretch->end - now);
        out.block_remaining_sec = std::max<int64_t>(left.count(), 0);
    }
    return out;
}

}  // namespace tamsel::engine
