/*
 * Implements the small flag commands and the day-plan record. Each command reads its arguments
 * first and then changes Data inside run_in_transaction; of the three, only the day plan is queued
 * as a change.
 */
#include "commands/flag_commands.hpp"

#include <algorithm>
#include <optional>

#include "base/try.hpp"
#include "commands/command_args.hpp"
#include "commands/command_error.hpp"
#include "commands/frame.hpp"
#include "state/change_queue.hpp"
#include "state/day_records.hpp"

namespace tamsel::commands {

using state::Data;
using state::Instant;

Result<void> record_day_plan(Data& data, Instant, const std::string& date, bool skipped)
{
    // Only the form of the date is checked.
    if (!state::parse_day(date))
        return tl::unexpected(err_invalid("Date must look like 2026-11-02."));
    // The clock is read again, once: a stamp is never older than its write.
    const std::string stamp = state::now_rfc3339();
    // A skipped plan has no made-at stamp; a made plan takes the fresh stamp, and the queued
    // change carries the same stamp.
    state::DayPlan plan{date, skipped ? std::nullopt : std::optional<std::string>(stamp), skipped};
    state::queue_change(data, "day_plan", date, state::day_plan_to_value(plan), stamp, false);
    // A second call on the same date, say skipped after made, replaces the stored plan rather than
    // adding a second one.
    data.day_plans.put(std::move(plan), [&](const state::DayPlan& p) { return p.date == date; });
    return {};
}

Reply complete_onboarding(CommandContext& context, const json::Value&)
{
    return run_in_transaction(context, [](Data& data, Instant) -> Result<void> {
        data.onboarding_done = true;
        return {};
    });
}

Reply set_presenting(CommandContext& context, const json::Value& args)
{
    bool on = TAMSEL_TRY(Args("set_presenting", args).yes_no("on"));
    return run_in_transaction(context, [on](Data& data, Instant) -> Result<void> {
        data.presenting = on;
        return {};
    });
}

Reply set_day_plan(CommandContext& context, const json::Value& args)
{
    // date and skipped are read before the transaction, so an argument error returns without the
    // state being touched.
    Args read("set_day_plan", args);
    std::string date = TAMSEL_TRY(read.text("date"));
    bool skipped = TAMSEL_TRY(read.yes_no("skipped"));
    return run_in_transaction(context, [&](Data& data, Instant now) {
        return record_day_plan(data, now, date, skipped);
    });
}

}  // namespace tamsel::commands
