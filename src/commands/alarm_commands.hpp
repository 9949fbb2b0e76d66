#pragma once

// The page commands that add, replace and remove alarms. The ringing and the block
// an alarm starts are the engine's (state/alarms.hpp).

#include "base/json_value.hpp"
#include "commands/command.hpp"

namespace tamsel::commands {

// {alarm: Alarm}: checks the time, days and block length, then adds the alarm or
// replaces the one with its id in place.
Reply upsert_alarm(CommandContext& context, const json::Value& args);
// {id}: removes every alarm with that id; an unknown id changes nothing.
Reply delete_alarm(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
