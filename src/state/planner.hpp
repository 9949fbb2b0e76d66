#pragma once

// The day planner: three suggestions of blocking times for today, learned from the
// blocks kept in the last 14 days, today's schedules and fixed fallbacks; and the
// texts of times of day that the suggestions are written with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/record.hpp"
#include "state/corrected_clock.hpp"
#include "state/day_records.hpp"

namespace tamsel::state {

struct Data;

struct SuggestionBlock {
    std::string start;  // "HH:MM"
    std::string end;    // "HH:MM"

    bool operator==(const SuggestionBlock&) const = default;
};

struct Suggestion {
    std::string id;  // "usual", "standard" or "both"
    std::string title;
    std::vector<SuggestionBlock> blocks;
    std::string why;
    // The blocks come from the user's history.
    bool learned = false;

    bool operator==(const Suggestion&) const = default;
};

// How many past days the planner learns from, and how often a pair of times must
// have been kept in them to count as usual.
inline constexpr int PLANNER_LOOKBACK_DAYS = 14;
inline constexpr size_t PLANNER_MIN_DAYS = 3;

// The suggestions "usual", "standard" and "both", in that order, for local date `today`.
std::vector<Suggestion> plan_suggestions(const Data& data, Day today);

// format_hhmm of the minute within its day, so 1500 reads "01:00".
std::string minute_of_day_text(uint32_t minute);
// The time text without one leading zero: "09:00" reads "9:00", "00:30" reads "0:30".
std::string short_time(std::string_view time);
// Each block as "start–end" in short_time, joined with " and ".
std::string join_blocks(const std::vector<SuggestionBlock>& blocks);

// The first day plan whose date text equals `today_text` exactly.
std::optional<DayPlan> day_plan_for(const Data& data, std::string_view today_text);

}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::SuggestionBlock> {
    using S = state::SuggestionBlock;
    static constexpr std::string_view name = "SuggestionBlock";
    static constexpr auto fields = std::make_tuple(field("start", &S::start, Rule::Required),
                                                   field("end", &S::end, Rule::Required));
};

template <>
struct Record<state::Suggestion> {
    using S = state::Suggestion;
    static constexpr std::string_view name = "Suggestion";
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id, Rule::Required), field("title", &S::title, Rule::Required),
        field("blocks", &S::blocks, Rule::Required), field("why", &S::why, Rule::Required),
        field("learned", &S::learned, Rule::Required));
};

}  // namespace tamsel::record
