/*
 * Builds a tick's reminders from the stored data and fires those not fired before.
 * collect_reminders gathers block warnings, alarms and due tasks, in that order, without looking
 * at data.fired. fire_reminders then stores each new key in data.fired with today's date and fills
 * TickEffects with notices, sound and block starts. Keys embed the start or due time, or the alarm
 * id and day, so a moved time gives a new key that fires again.
 */
#include "engine/reminders.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/log.hpp"
#include "base/text_case.hpp"
#include "engine/clock_text.hpp"
#include "state/alarms.hpp"
#include "state/blocks.hpp"
#include "state/lock_ops.hpp"

namespace tamsel::engine {

namespace {

using namespace std::chrono_literals;

// Whole minutes left, rounded up from whole seconds.
int64_t minutes_up(std::chrono::milliseconds left)
{
    // Sub-second time is dropped first. For example, 61 s gives (61+59)/60 = 2, and 60.9 s floors
    // to 60 and gives 1.
    return (std::chrono::floor<std::chrono::seconds>(left).count() + 59) / 60;
}

void add_block_warning(const state::Data& data, state::Instant now,
                       const std::vector<state::BlockWindow>& windows, std::vector<Reminder>& out)
{
    const uint32_t warn_min = data.settings.block_warning_min;
    // A setting of zero turns the block warning off.
    if (warn_min == 0) return;
    auto next = state::next_block(windows, now);
    if (!next) return;
    auto starts = state::parse_instant(next->starts_at);
    if (!starts) return;
    const auto left = *starts - now;
    // The warning fires only while the start lies within the warning window. With a 5-minute
    // window and 3 min 10 s left, the title reads "Block starts in 4 min". A block already started
    // gives nothing.
    if (left <= 0ms || left > std::chrono::minutes(warn_min)) return;
    out.push_back({fmt::format("warn:{}", next->starts_at),
                   fmt::format("Block starts in {} min", minutes_up(left)),
                   fmt::format("{} blocks at {}.", next->label, clock_text(*starts)), std::nullopt,
                   std::nullopt});
}

void add_alarms(const state::Data& data, state::Instant now, std::vector<Reminder>& out)
{
    const state::Day today = state::local_day(now);
    for (const auto& alarm : data.alarms) {
        // The key carries the local day, so the same alarm can fire again on a later day.
        if (!state::alarm_due(alarm, now)) continue;
        std::string body = alarm.block_minutes
                               ? fmt::format("It's {}. Blocking for {}.", clock_text(now),
                                             block_length_text(*alarm.block_minutes))
                               : fmt::format("It's {}.", clock_text(now));
        out.push_back({state::alarm_fired_key(alarm.id, today),
                       trim_space(alarm.label).empty() ? std::string("Alarm") : alarm.label,
                       std::move(body), alarm.sound, alarm.block_minutes});
    }
}

void add_due_tasks(const state::Data& data, state::Instant now, std::vector<Reminder>& out)
{
    // Tasks use the block warning window but never less than one minute, so tasks still warn when
    // block warnings are set to 0.
    const auto window =
        std::chrono::minutes(std::max<uint32_t>(data.settings.block_warning_min, 1));
    for (const auto& task : data.tasks) {
        if (task.status == "done" || !task.due_at) continue;
        auto due = state::parse_instant(*task.due_at);
        if (!due) continue;
        const auto left = *due - now;
        if (left <= 0ms || left > window) continue;
        out.push_back({fmt::format("due:{}:{}", task.id, *task.due_at),
                       fmt::format("Due in {} min", minutes_up(left)), task.title, std::nullopt,
                       std::nullopt});
    }
}

}  // namespace

std::string block_length_text(uint32_t minutes)
{
    // For example, 120 gives "2 hours" and 90 gives "90 min".
    if (minutes == 60) return "1 hour";
    if (minutes % 60 == 0) return fmt::format("{} hours", minutes / 60);
    return fmt::format("{} min", minutes);
}

std::vector<Reminder> collect_reminders(const state::Data& data, state::Instant now)
{
    return collect_reminders(data, now, state::block_windows(data, now));
}

std::vector<Reminder> collect_reminders(const state::Data& data, state::Instant now,
                                        const std::vector<state::BlockWindow>& windows)
{
    std::vector<Reminder> reminders;
    add_block_warning(data, now, windows, reminders);
    add_alarms(data, now, reminders);
    add_due_tasks(data, now, reminders);
    return reminders;
}

void fire_reminders(state::Data& data, state::Instant now, const std::vector<Reminder>& reminders,
                    TickEffects& effects)
{
    const std::string today = state::format_day(state::local_day(now));
    for (const auto& reminder : reminders) {
        // try_emplace leaves an existing key untouched and answers false, so a reminder already
        // fired is skipped. A new key is stored with today's date, which prune_old_records later
        // reads.
        if (!data.fired.try_emplace(reminder.key, today).second) continue;
        effects.data_changed = true;
        // A reminder without a sound is not an alarm and gets a plain notice.
        if (!reminder.alarm_sound) {
            effects.plain.push_back({reminder.title, reminder.body, std::nullopt});
            continue;
        }
        if (reminder.block_minutes) {
            auto started = state::start_quick_block_at(data, now, *reminder.block_minutes);
            // A block that did start asks for a snapshot and a sync.
            if (started) {
                effects.snapshot = true;
                effects.sync = true;
            } else {
                log::warn(log::TARGET_ENGINE, "alarm couldn't start its block: {}",
                          started.error().text());
            }
        }
        // The notice rings even when the block could not start.
        effects.with_sound.push_back({reminder.title, reminder.body, reminder.alarm_sound});
        effects.flash(FLASH_ALARM_SEC);
    }
}

}  // namespace tamsel::engine
