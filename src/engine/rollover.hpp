#pragma once

// The day rollover: at the first tick of a new local day, the records of the days
// since the last rollover (at most 14 back), the streak, yesterday's counts, the
// clean-up of schedules that only kept a day's blocks, and the pruning of old records.

#include <string>

#include "engine/tick_effects.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"

namespace tamsel::engine {

// Days before yesterday that a rollover still writes records for.
inline constexpr int ROLLOVER_DAYS_BACK = 14;

// Runs the rollover when `last_rollover_date` is missing, unreadable or before the
// local date of `now`; does nothing otherwise.
void roll_over_day(state::Data& data, state::Instant now, TickEffects& effects);

// The record of local date `day`: its block occurrences and task counts.
// `is_yesterday` adds the tasks still open to the total.
state::DayRecord make_day_record(const state::Data& data, state::Day day, bool is_yesterday);

// Removes the records too old to keep: 30 days for most, 90 for focus history,
// and the fired reminder keys of more than two days ago.
void prune_old_records(state::Data& data, state::Instant now);

}  // namespace tamsel::engine
