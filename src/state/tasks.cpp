/*
 * Builds the default task list, orders lists and tests tasks. Reading and writing both go through
 * the Record field tables declared in the header.
 */
#include "state/tasks.hpp"

#include "state/corrected_clock.hpp"

namespace tamsel::state {

TaskList default_task_list()
{
    return TaskList{std::string(DEFAULT_LIST_ID), std::string(DEFAULT_LIST_NAME), 0, now_rfc3339()};
}

bool list_order(const TaskList& a, const TaskList& b)
{
    bool a_default = a.id == DEFAULT_LIST_ID;
    bool b_default = b.id == DEFAULT_LIST_ID;
    // The default list goes before every other list. Two default lists give false both ways. For
    // example, a list with sort_order 0 still sorts after the default.
    if (a_default || b_default) return a_default && !b_default;
    return a.sort_order < b.sort_order;
}

bool is_open(const Task& task)
{
    return task.status != "done";
}

Result<TaskList> read_task_list(const json::Value& v)
{
    return record::from_value<TaskList>(v);
}

Result<Task> read_task(const json::Value& v)
{
    return record::from_value<Task>(v);
}

json::Value task_list_value(const TaskList& list)
{
    return record::to_value(list);
}

json::Value task_to_value(const Task& task)
{
    return record::to_value(task);
}

}  // namespace tamsel::state
