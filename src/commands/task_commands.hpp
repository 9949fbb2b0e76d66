#pragma once

// Today's task list: adding, renaming, timing, finishing and deleting tasks.
//
// The list promises at most 7 open tasks (over every task, whatever its list), a
// title on every task and a length of 5 to 240 minutes. Every change is stored
// through `upsert_task` (state/task_ops.hpp), which stamps and queues it; a
// deletion is queued with the task's last form.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "commands/command.hpp"
#include "state/data.hpp"

namespace tamsel::commands {

inline constexpr size_t MAX_OPEN_TASKS = 7;
inline constexpr size_t MAX_TITLE_CHARS = 200;
inline constexpr uint32_t MIN_TASK_MINUTES = 5;
inline constexpr uint32_t MAX_TASK_MINUTES = 240;

// The trimmed title cut to its first 200 characters; `invalid` "A task needs a
// title." when nothing is left.
[[nodiscard]] Result<std::string> clean_title(std::string_view title);
// Success while fewer than 7 tasks are open; else `list_full`.
[[nodiscard]] Result<void> check_open_tasks(const state::Data& data);
// 5 to 240 minutes; else `invalid` "A task lasts 5 to 240 minutes.".
[[nodiscard]] Result<void> check_task_minutes(uint32_t minutes);
// A copy of the first task with that id; else `invalid` "That task doesn't exist.".
[[nodiscard]] Result<state::Task> find_task(const state::Data& data, std::string_view id);

// Commands {title, est_minutes}, {id, title}, {id, est_minutes}, {id, done} and
// {id}; each answers with the Snapshot.
Reply add_task(CommandContext& context, const json::Value& args);
Reply rename_task(CommandContext& context, const json::Value& args);
Reply set_task_minutes(CommandContext& context, const json::Value& args);
Reply set_task_done(CommandContext& context, const json::Value& args);
Reply delete_task(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
