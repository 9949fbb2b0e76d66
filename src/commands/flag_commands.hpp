#pragma once

// Small commands that set a flag or one record of the state: the first-run
// walk-through is done, the user is presenting (nudges and the chime keep
// quiet), and today's plan was made or skipped.

#include <string>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "commands/command.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"

namespace tamsel::commands {

// Records the plan of `date` ("%Y-%m-%d", stored as given), made now or skipped,
// in place of a plan of the same date, and queues its "day_plan" change.
// Fails with `invalid` "Date must look like 2026-11-02." when the date does not read.
[[nodiscard]] Result<void> record_day_plan(state::Data& data, state::Instant now,
                                           const std::string& date, bool skipped);

// Commands {}, {on} and {date, skipped}; each answers with the Snapshot. The two
// flags are not synced.
Reply complete_onboarding(CommandContext& context, const json::Value& args);
Reply set_presenting(CommandContext& context, const json::Value& args);
Reply set_day_plan(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
