/*
 * Implements the focus and break commands. Each reads its arguments with Args before the
 * transaction, then runs its checks and its change on Data inside run_in_transaction, checking
 * ahead of the change so that a failing check returns before any field is written. The task
 * helpers find and check tasks, and the state module's focus functions start, pause, extend and
 * end the runs themselves.
 */
#include "commands/focus_commands.hpp"

#include <string>
#include <utility>

#include "base/try.hpp"
#include "commands/command_args.hpp"
#include "commands/command_error.hpp"
#include "commands/frame.hpp"
#include "commands/task_commands.hpp"
#include "state/focus.hpp"
#include "state/task_ops.hpp"

namespace tamsel::commands {
namespace {

using state::Data;
using state::Instant;

Result<void> check_break_minutes(uint32_t minutes)
{
    // The message names only the upper bound; a value below MIN_BREAK_MINUTES gets the same text.
    if (minutes < MIN_BREAK_MINUTES || minutes > MAX_BREAK_MINUTES)
        return tl::unexpected(err_invalid("A short break lasts up to 30 minutes."));
    return {};
}

Result<void> check_added_minutes(uint32_t minutes)
{
    // The message states 5 to 240, so it must change along with MIN_ADDED_MINUTES and
    // MAX_ADDED_MINUTES.
    if (minutes < MIN_ADDED_MINUTES || minutes > MAX_ADDED_MINUTES)
        return tl::unexpected(err_invalid("Add 5 to 240 minutes."));
    return {};
}

// A focus session (running or paused) on this task.
bool focusing_on(const Data& data, std::string_view task_id)
{
    // A break run, or a focus run with no task, never matches: the kind and the task id must both
    // agree.
    return data.focus && data.focus->kind == state::RUN_KIND_FOCUS && data.focus->task_id &&
           *data.focus->task_id == task_id;
}

// A new session on the task: a done task is reopened first (when a place is
// free), and the session blocks when the last one did.
Result<void> start_more_focus(Data& data, Instant now, state::Task task, uint32_t minutes)
{
    // Reopening a done task takes a place among the open tasks, so check_open_tasks can fail here
    // before anything is written; only then is the task stored as open.
    if (!state::is_open(task)) {
        TAMSEL_TRY(check_open_tasks(data));
        task.status = "open";
        state::upsert_task(data, task);
    }
    // The new session blocks only when the last recorded session did; with no last session it does
    // not block.
    bool block = data.last_session && data.last_session->blocked;
    state::begin_focus(data, now, task, minutes, block);
    return {};
}

// Runs a command without arguments whose change cannot fail.
template <typename Change>
Reply run_without_args(CommandContext& context, Change&& change)
{
    // The change is run for its effect alone, so the lambda always reports success.
    return run_in_transaction(context, [&](Data& data, Instant now) -> Result<void> {
        change(data, now);
        return {};
    });
}

}  // namespace

Result<void> try_start_focus(Data& data, Instant now, std::string_view task_id, uint32_t minutes,
                             bool block_distractions)
{
    // The task is looked up first, so an unknown task id is reported ahead of a bad minutes value.
    state::Task task = TAMSEL_TRY(find_task(data, task_id));
    TAMSEL_TRY(check_task_minutes(minutes));
    // Unlike add_focus_time, the task is passed on as found, and a done task is not reopened.
    state::begin_focus(data, now, task, minutes, block_distractions);
    return {};
}

Reply start_focus(CommandContext& context, const json::Value& args)
{
    Args read("start_focus", args);
    std::string task_id = TAMSEL_TRY(read.text("task_id"));
    uint32_t minutes = TAMSEL_TRY(read.whole_number("minutes"));
    bool block = TAMSEL_TRY(read.yes_no("block_distractions"));
    return run_in_transaction(context, [&](Data& data, Instant now) {
        return try_start_focus(data, now, task_id, minutes, block);
    });
}

Reply pause_focus(CommandContext& context, const json::Value&)
{
    // state::pause_focus_run itself is the change, called with the data and the transaction's now.
    return run_without_args(context, state::pause_focus_run);
}

Reply resume_focus(CommandContext& context, const json::Value&)
{
    return run_without_args(context, state::resume_focus_run);
}

Reply stop_focus(CommandContext& context, const json::Value& args)
{
    bool done = TAMSEL_TRY(Args("stop_focus", args).yes_no("done"));
    return run_without_args(context, [done](Data& data, Instant now) {
        // A "done" session marks its task done (when it still exists and is open).
        state::end_focus(data, now, done ? "done" : "notdone");
    });
}

Reply start_break(CommandContext& context, const json::Value& args)
{
    uint32_t minutes = TAMSEL_TRY(Args("start_break", args).whole_number("minutes"));
    // The break length is checked inside the transaction, only after the arguments have been read.
    return run_in_transaction(context, [&](Data& data, Instant now) -> Result<void> {
        TAMSEL_TRY(check_break_minutes(minutes));
        state::begin_break(data, now, minutes);
        return {};
    });
}

Reply add_focus_time(CommandContext& context, const json::Value& args)
{
    Args read("add_focus_time", args);
    std::string task_id = TAMSEL_TRY(read.text("task_id"));
    uint32_t minutes = TAMSEL_TRY(read.whole_number("minutes"));
    return run_in_transaction(context, [&](Data& data, Instant now) -> Result<void> {
        TAMSEL_TRY(check_added_minutes(minutes));
        state::Task task = TAMSEL_TRY(find_task(data, task_id));
        // When the running or paused session is on this task, the minutes extend it; otherwise a
        // new session of that many minutes starts, reopening the task if it is done.
        if (focusing_on(data, task_id)) {
            state::add_focus_run_time(data, now, minutes);
            return {};
        }
        return start_more_focus(data, now, std::move(task), minutes);
    });
}

Reply dismiss_recap(CommandContext& context, const json::Value&)
{
    // Clearing last_session also drops the blocked flag that start_more_focus copies, so the next
    // session started through add_focus_time does not block.
    return run_without_args(context, [](Data& data, Instant) { data.last_session.reset(); });
}

}  // namespace tamsel::commands
