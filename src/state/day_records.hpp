/*
 * Holds the per-day history records: the blocks and task counts for each date, yesterday's totals,
 * and the plan for each date. The Record specializations tie each struct to its JSON keys for the
 * generic record reader and writer, and say which keys must be present. The read_ and to_value
 * helpers are thin wrappers over record::from_value and record::to_value for one type each.
 */
#pragma once

// The memory of past days: one record per day, the recap of yesterday and the
// day plans. The rollover that writes them and the planner that reads them live elsewhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace tamsel::state {

// One block as it fell on a given day. source_id names the entry it came from.
struct BlockOccurrence {
    std::string source_id;
    std::string start;  // "HH:MM"
    std::string end;    // "HH:MM"
    bool kept = false;

    bool operator==(const BlockOccurrence&) const = default;
};

// The history of one date: its blocks plus how many of its tasks were done out of the total.
struct DayRecord {
    std::string date;  // "%Y-%m-%d"
    std::vector<BlockOccurrence> blocks;
    uint32_t tasks_done = 0;
    uint32_t tasks_total = 0;

    bool operator==(const DayRecord&) const = default;
};

// Summary counts only, with no date of its own.
struct Yesterday {
    uint32_t blocks_kept = 0;
    uint32_t blocks_total = 0;
    uint32_t tasks_done = 0;
    uint32_t tasks_total = 0;

    bool operator==(const Yesterday&) const = default;
};

struct DayPlan {
    std::string date;                       // "%Y-%m-%d"
    std::optional<std::string> planned_at;  // none when the plan was skipped
    bool skipped = false;

    bool operator==(const DayPlan&) const = default;
};

// Each reader returns the Result from the record reader unchanged, errors included.
[[nodiscard]] inline Result<BlockOccurrence> read_block_occurrence(const json::Value& v)
{
    return record::from_value<BlockOccurrence>(v);
}
[[nodiscard]] inline Result<DayRecord> read_day_record(const json::Value& v)
{
    return record::from_value<DayRecord>(v);
}
[[nodiscard]] inline Result<Yesterday> read_yesterday(const json::Value& v)
{
    return record::from_value<Yesterday>(v);
}
[[nodiscard]] inline Result<DayPlan> read_day_plan(const json::Value& v)
{
    return record::from_value<DayPlan>(v);
}
inline json::Value day_plan_to_value(const DayPlan& plan)
{
    return record::to_value(plan);
}

}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::BlockOccurrence> {
    using S = state::BlockOccurrence;
    static constexpr std::string_view name = "BlockOccurrence";
    // All four keys are Required, so an element missing any of them fails to read rather than
    // arriving partly filled.
    static constexpr auto fields = std::make_tuple(
        field("source_id", &S::source_id, Rule::Required),
        field("start", &S::start, Rule::Required), field("end", &S::end, Rule::Required),
        field("kept", &S::kept, Rule::Required));
};

template <>
struct Record<state::DayRecord> {
    using S = state::DayRecord;
    static constexpr std::string_view name = "DayRecord";
    // Older files name the blocks "locks".
    static constexpr auto fields = std::make_tuple(
        field("date", &S::date, Rule::Required), field("blocks", &S::blocks).also_read_as("locks"),
        field("tasks_done", &S::tasks_done, Rule::Required),
        field("tasks_total", &S::tasks_total, Rule::Required));
};

template <>
struct Record<state::Yesterday> {
    using S = state::Yesterday;
    static constexpr std::string_view name = "Yesterday";
    // None of these keys is marked Required, unlike the task counts of a day record.
    static constexpr auto fields = std::make_tuple(
        field("blocks_kept", &S::blocks_kept), field("blocks_total", &S::blocks_total),
        field("tasks_done", &S::tasks_done), field("tasks_total", &S::tasks_total));
};

template <>
struct Record<state::DayPlan> {
    using S = state::DayPlan;
    static constexpr std::string_view name = "DayPlan";
    // planned_at is the only key here that may be absent. date and skipped are Required.
    static constexpr auto fields = std::make_tuple(field("date", &S::date, Rule::Required),
                                                   field("planned_at", &S::planned_at),
                                                   field("skipped", &S::skipped, Rule::Required));
};

}  // namespace tamsel::record
