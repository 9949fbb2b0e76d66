#pragma once

// The page commands that change the weekly schedules; each answers with the
// Snapshot. The rules they apply, and the promise that a change never shortens
// what today already blocks, are in schedule_edits.hpp.

#include "base/json_value.hpp"
#include "commands/command.hpp"

namespace tamsel::commands {

// {schedule: Schedule}: adds or replaces a whole schedule.
Reply upsert_schedule(CommandContext& context, const json::Value& args);
// {id}: removes a schedule; one that blocks today is kept for today's windows.
Reply delete_schedule(CommandContext& context, const json::Value& args);
// {schedule_id, slot_id, on}: switches one time of a schedule on or off.
Reply set_slot_on(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
