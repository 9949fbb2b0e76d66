/*
 * Carries out the task commands: each reads its arguments first, then runs its checks and its
 * change inside run_in_transaction on the stored Data. The shared checks are clean_title,
 * check_open_tasks, check_task_minutes and find_task. A change is made on a copy of the task and
 * stored through state::upsert_task, while a deletion queues the task's last form itself and then
 * erases it. Titles are cleaned inside the transaction, so a blank title fails there and not while
 * the arguments are read.
 */
#include "commands/task_commands.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/text_case.hpp"
#include "base/try.hpp"
#include "base/uuid.hpp"
#include "commands/command_args.hpp"
#include "commands/command_error.hpp"
#include "commands/frame.hpp"
#include "state/change_queue.hpp"
#include "state/task_ops.hpp"

namespace tamsel::commands {
namespace {

using state::Data;
using state::Instant;
using state::Task;

// The list of a new task: the first list, which the store keeps as the default one.
std::string new_task_list_id(const Data& data)
{
    // With no lists at all the task still gets DEFAULT_LIST_ID, so a new task always has a list
    // id.
    return data.lists.empty() ? std::string(state::DEFAULT_LIST_ID) : data.lists.front().id;
}

// One past the largest sort_order, so a new task sorts after every other: orders 0, 3 and 1 give
// 4, and an empty task list gives 0.
int64_t next_sort_order(const Data& data)
{
    if (data.tasks.empty()) return 0;
    auto last =
        std::max_element(data.tasks.begin(), data.tasks.end(),
                         [](const Task& a, const Task& b) { return a.sort_order < b.sort_order; });
    // A damaged file may hold the largest order there is; the new task then shares it.
    if (last->sort_order == std::numeric_limits<int64_t>::max()) return last->sort_order;
    return last->sort_order + 1;
}

}  // namespace

Result<std::string> clean_title(std::string_view title)
{
    std::string_view trimmed = trim_space(title);
    if (trimmed.empty()) return tl::unexpected(err_invalid("A task needs a title."));
    return std::string(first_chars(trimmed, MAX_TITLE_CHARS));
}

Result<void> check_open_tasks(const Data& data)
{
    // Counts open tasks over every list, not only the list a new task would join.
    auto open = std::count_if(data.tasks.begin(), data.tasks.end(), state::is_open);
    // With 6 open tasks the check passes and a 7th may be added; with 7 open it fails.
    if (static_cast<size_t>(open) >= MAX_OPEN_TASKS)
        return tl::unexpected(
            command_error("list_full", "Today has 7 open tasks. Finish or delete one first."));
    return {};
}

Result<void> check_task_minutes(uint32_t minutes)
{
    // Both ends are allowed: 5 and 240 pass, 4 and 241 fail.
    if (minutes < MIN_TASK_MINUTES || minutes > MAX_TASK_MINUTES)
        return tl::unexpected(err_invalid("A task lasts 5 to 240 minutes."));
    return {};
}

Result<Task> find_task(const Data& data, std::string_view id)
{
    auto it = std::find_if(data.tasks.begin(), data.tasks.end(),
                           [&](const Task& t) { return t.id == id; });
    if (it == data.tasks.end()) return tl::unexpected(err_invalid("That task doesn't exist."));
    // A copy: the stored task changes only when the caller passes its copy back to upsert_task.
    return *it;
}

Reply add_task(CommandContext& context, const json::Value& args)
{
    Args read("add_task", args);
    // A missing or mistyped argument fails here, before the state is locked.
    std::string title = TAMSEL_TRY(read.text("title"));
    uint32_t minutes = TAMSEL_TRY(read.whole_number("est_minutes"));
    return run_in_transaction(context, [&](Data& data, Instant) -> Result<void> {
        // The title is checked first, then the open-task limit, then the minutes, so a blank title
        // is reported even on a full list.
        std::string cleaned = TAMSEL_TRY(clean_title(title));
        TAMSEL_TRY(check_open_tasks(data));
        TAMSEL_TRY(check_task_minutes(minutes));
        Task task;
        task.id = new_uuid_v4();
        task.list_id = new_task_list_id(data);
        task.title = std::move(cleaned);
        task.est_minutes = minutes;
        task.status = "open";
        task.sort_order = next_sort_order(data);
        state::upsert_task(data, std::move(task));
        return {};
    });
}

Reply rename_task(CommandContext& context, const json::Value& args)
{
    Args read("rename_task", args);
    std::string id = TAMSEL_TRY(read.text("id"));
    std::string title = TAMSEL_TRY(read.text("title"));
    return run_in_transaction(context, [&](Data& data, Instant) -> Result<void> {
        Task task = TAMSEL_TRY(find_task(data, id));
        // A rename checks neither the open-task limit nor the minutes.
        task.title = TAMSEL_TRY(clean_title(title));
        state::upsert_task(data, std::move(task));
        return {};
    });
}

Reply set_task_minutes(CommandContext& context, const json::Value& args)
{
    Args read("set_task_minutes", args);
    std::string id = TAMSEL_TRY(read.text("id"));
    uint32_t minutes = TAMSEL_TRY(read.whole_number("est_minutes"));
    return run_in_transaction(context, [&](Data& data, Instant) -> Result<void> {
        Task task = TAMSEL_TRY(find_task(data, id));
        TAMSEL_TRY(check_task_minutes(minutes));
        task.est_minutes = minutes;
        state::upsert_task(data, std::move(task));
        return {};
    });
}

Reply set_task_done(CommandContext& context, const json::Value& args)
{
    Args read("set_task_done", args);
    std::string id = TAMSEL_TRY(read.text("id"));
    bool done = TAMSEL_TRY(read.yes_no("done"));
    return run_in_transaction(context, [&](Data& data, Instant) -> Result<void> {
        Task task = TAMSEL_TRY(find_task(data, id));
        bool open = state::is_open(task);
        // Only a real change is stored; asking for the state a task already has stores nothing and
        // still succeeds.
        if (open && done) {
            task.status = "done";
            state::upsert_task(data, std::move(task));
        } else if (!open && !done) {
            // Reopening counts against the limit of 7 open tasks.
            TAMSEL_TRY(check_open_tasks(data));
            task.status = "open";
            state::upsert_task(data, std::move(task));
        }
        return {};
    });
}

Reply delete_task(CommandContext& context, const json::Value& args)
{
    std::string id = TAMSEL_TRY(Args("delete_task", args).text("id"));
    return run_in_transaction(context, [&](Data& data, Instant now) -> Result<void> {
        auto found = find_task(data, id);
        if (!found) return {};  // deleting what is not there succeeds
        // Queued before the erase, while the found copy still holds the task's last form, stamped
        // with the transaction's time.
        state::queue_change(data, "task", id, state::task_to_value(*found), state::to_rfc3339(now),
                            true);
        // Removes every task with that id, while find_task looked only at the first.
        data.tasks.erase_if([&](const Task& t) { return t.id == id; });
        return {};
    });
}

}  // namespace tamsel::commands
