#pragma once

// The focus timer: starting, pausing, resuming and stopping a session, short
// breaks, adding time, and putting the recap away.
//
// The record rules of a run (state/focus.hpp) do the work; these commands check
// their arguments and apply the rules in order. None queues a change of its own:
// tasks, locks and the finished session's record are queued by the rules.

#include <cstdint>
#include <string_view>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "commands/command.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"

namespace tamsel::commands {

inline constexpr uint32_t MIN_BREAK_MINUTES = 1;
inline constexpr uint32_t MAX_BREAK_MINUTES = 30;
inline constexpr uint32_t MIN_ADDED_MINUTES = 5;
inline constexpr uint32_t MAX_ADDED_MINUTES = 240;

// Starts a focus session of `minutes` on the task, ending a run still going; with
// `block_distractions` a focus lock covers the session. Fails, changing nothing,
// when the task does not exist or the minutes are outside 5 to 240. Also used by
// the shortcut that starts the next task.
[[nodiscard]] Result<void> try_start_focus(state::Data& data, state::Instant now,
                                           std::string_view task_id, uint32_t minutes,
                                           bool block_distractions);

// Commands {task_id, minutes, block_distractions}, {}, {}, {done}, {minutes},
// {task_id, minutes} and {}; each answers with the Snapshot. Only start_focus,
// start_break and add_focus_time can fail.
Reply start_focus(CommandContext& context, const json::Value& args);
Reply pause_focus(CommandContext& context, const json::Value& args);
Reply resume_focus(CommandContext& context, const json::Value& args);
Reply stop_focus(CommandContext& context, const json::Value& args);
Reply start_break(CommandContext& context, const json::Value& args);
Reply add_focus_time(CommandContext& context, const json::Value& args);
Reply dismiss_recap(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
