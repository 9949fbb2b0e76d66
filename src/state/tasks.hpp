#pragma once

// Task lists and tasks. The program keeps one list, the default list "Today".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace tamsel::state {

inline constexpr std::string_view DEFAULT_LIST_ID = "00000000-0000-4000-8000-000000000001";
inline constexpr std::string_view DEFAULT_LIST_NAME = "Today";

struct TaskList {
    std::string id;
    std::string name;
    int64_t sort_order = 0;
    std::string updated_at;

    bool operator==(const TaskList&) const = default;
};

struct Task {
    std::string id;
    std::string list_id;
    std::string title;
    uint32_t est_minutes = 0;
    std::optional<std::string> category;
    std::optional<std::string> due_at;
    std::string status;  // "open" or "done"; anything but "done" counts as open
    int64_t sort_order = 0;
    std::string updated_at;

    bool operator==(const Task&) const = default;
};

// The default list, stamped with the corrected current time.
TaskList default_task_list();
// True when a goes before b: the default list first, then by ascending sort_order.
// A strict weak order, for a stable sort.
bool list_order(const TaskList& a, const TaskList& b);
bool is_open(const Task& task);

[[nodiscard]] Result<TaskList> read_task_list(const json::Value& v);
[[nodiscard]] Result<Task> read_task(const json::Value& v);
json::Value task_list_value(const TaskList& list);
json::Value task_to_value(const Task& task);

}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::TaskList> {
    using S = state::TaskList;
    static constexpr std::string_view name = "TaskList";
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id, Rule::Required), field("name", &S::name, Rule::Required),
        field("sort_order", &S::sort_order, Rule::Required),
        field("updated_at", &S::updated_at, Rule::Required));
};

template <>
struct Record<state::Task> {
    using S = state::Task;
    static constexpr std::string_view name = "Task";
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id, Rule::Required), field("list_id", &S::list_id, Rule::Required),
        field("title", &S::title, Rule::Required),
        field("est_minutes", &S::est_minutes, Rule::Required), field("category", &S::category),
        field("due_at", &S::due_at), field("status", &S::status, Rule::Required),
        field("sort_order", &S::sort_order, Rule::Required),
        field("updated_at", &S::updated_at, Rule::Required));
};

}  // namespace tamsel::record
