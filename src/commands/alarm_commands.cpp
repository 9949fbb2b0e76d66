/*
 * Handles the alarm commands. upsert_alarm checks and normalises an alarm before any transaction;
 * inside the transaction, store_alarm stamps it, queues a change and replaces the alarm with the
 * same id or appends it. delete_alarm queues a change holding the alarm's last value, then removes
 * it. Changes to the data happen only inside run_in_transaction.
 */
#include "commands/alarm_commands.hpp"

#include <algorithm>
#include <string>

#include "base/try.hpp"
#include "commands/command_args.hpp"
#include "commands/command_error.hpp"
#include "commands/frame.hpp"
#include "state/change_queue.hpp"
#include "state/lock_ops.hpp"
#include "state/time_of_day.hpp"

namespace tamsel::commands {
namespace {

using state::Alarm;
using state::Data;
using state::Instant;

// Checks the alarm and puts its days in order; the time text stays as sent, since
// the ringing rule compares that text.
Result<void> normalise_alarm(Alarm& alarm)
{
    if (!state::parse_time(alarm.time))
        return tl::unexpected(err_invalid("Alarm time must look like 07:00."));
    // Days are sorted and repeats removed only after every check passes; {3, 1, 3} becomes {1, 3}.
    if (std::any_of(alarm.days.begin(), alarm.days.end(), [](uint8_t day) { return day > 6; }))
        return tl::unexpected(err_invalid("Days run from 0 (Monday) to 6 (Sunday)."));
    if (alarm.block_minutes) {
        if (auto checked = state::check_block_minutes(*alarm.block_minutes); !checked)
            return checked;
    }
    std::sort(alarm.days.begin(), alarm.days.end());
    alarm.days.erase(std::unique(alarm.days.begin(), alarm.days.end()), alarm.days.end());
    return {};
}

void store_alarm(Data& data, Alarm alarm)
{
    // The clock is read again: a stamp is never older than its write.
    alarm.updated_at = state::now_rfc3339();
    // The change is queued with false here, and with true by delete_alarm_at.
    state::queue_change(data, "alarm", alarm.id, state::alarm_to_value(alarm), alarm.updated_at,
                        false);
    auto stored = std::find_if(data.alarms.begin(), data.alarms.end(),
                               [&](const Alarm& a) { return a.id == alarm.id; });
    if (stored == data.alarms.end())
        data.alarms.push_back(std::move(alarm));
    else
        *stored = std::move(alarm);
}

void delete_alarm_at(Data& data, Instant now, std::string_view id)
{
    auto found = std::find_if(data.alarms.begin(), data.alarms.end(),
                              [&](const Alarm& a) { return a.id == id; });
    // An unknown id queues nothing, and the transaction still succeeds.
    if (found == data.alarms.end()) return;
    // The deletion is stamped with the transaction's instant, not a fresh clock reading.
    state::queue_change(data, "alarm", found->id, state::alarm_to_value(*found),
                        state::to_rfc3339(now), true);
    std::erase_if(data.alarms, [&](const Alarm& a) { return a.id == id; });
}

}  // namespace

Reply upsert_alarm(CommandContext& context, const json::Value& args)
{
    Alarm alarm = TAMSEL_TRY(Args("upsert_alarm", args).record<Alarm>("alarm"));
    // An alarm that fails the checks is refused before any transaction is opened.
    if (auto checked = normalise_alarm(alarm); !checked) return tl::unexpected(checked.error());
    return run_in_transaction(context, [&](Data& data, Instant) -> Result<void> {
        store_alarm(data, alarm);
        return {};
    });
}

Reply delete_alarm(CommandContext& context, const json::Value& args)
{
    std::string id = TAMSEL_TRY(Args("delete_alarm", args).text("id"));
    return run_in_transaction(context, [&](Data& data, Instant now) -> Result<void> {
        delete_alarm_at(data, now, id);
        return {};
    });
}

}  // namespace tamsel::commands
