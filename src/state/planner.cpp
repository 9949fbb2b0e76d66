/*
 * Builds the three suggestions the planner offers for one local date. kept_pairs counts which
 * start–end pairs were kept on distinct days of the look-back, and pick_blocks chooses up to two
 * of them that do not overlap. usual_suggestion falls back to today's schedule windows, then to a
 * fixed morning block, when nothing has been kept often enough. both_suggestion merges the usual
 * blocks with the work day, and the text helpers write the minutes back as times for the blocks
 * and their why lines.
 */
#include "state/planner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "state/data.hpp"
#include "state/schedules.hpp"
#include "state/time_of_day.hpp"

namespace tamsel::state {

namespace {

// Minutes of one suggested block; the end may run past 1440 into the next day.
using Range = std::pair<uint32_t, uint32_t>;

// A pair of times kept on `days` distinct days of the look-back.
struct KeptPair {
    SuggestionBlock block;
    size_t days = 0;
};

// The fixed block of the standard suggestion, also merged into the both suggestion.
const SuggestionBlock WORK_DAY{"09:00", "17:00"};

// Nothing when time_range_minutes can't read the two texts; callers then drop or skip the block.
std::optional<Range> block_range(const SuggestionBlock& block)
{
    return time_range_minutes(block.start, block.end);
}

// Half-open: 540–600 and 600–660 touch but do not overlap.
bool overlaps(const Range& a, const Range& b)
{
    return a.first < b.second && b.first < a.second;
}

// The pairs kept on at least PLANNER_MIN_DAYS distinct days before today within the
// look-back, most days first, then by start and end text.
std::vector<KeptPair> kept_pairs(const Data& data, Day today)
{
    // Only days from today minus the look-back up to yesterday count; today is left out, as are
    // records whose date can't be parsed. The set per pair makes a pair kept twice on one day
    // count once.
    date::sys_days last{today};
    date::sys_days cutoff = last - date::days{PLANNER_LOOKBACK_DAYS};
    std::map<std::pair<std::string, std::string>, std::set<date::sys_days>> tally;
    for (const auto& record : data.days) {
        auto day = parse_day(record.date);
        if (!day) continue;
        date::sys_days d{*day};
        if (d < cutoff || d >= last) continue;
        for (const auto& occurrence : record.blocks)
            if (occurrence.kept) tally[{occurrence.start, occurrence.end}].insert(d);
    }
    std::vector<KeptPair> pairs;
    for (const auto& [times, days] : tally)
        if (days.size() >= PLANNER_MIN_DAYS)
            pairs.push_back(KeptPair{SuggestionBlock{times.first, times.second}, days.size()});
    // The map already orders equal counts by start, then end text.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const KeptPair& a, const KeptPair& b) { return a.days > b.days; });
    return pairs;
}

// At most two non-overlapping pairs among the first four, sorted by start text.
std::vector<SuggestionBlock> pick_blocks(const std::vector<KeptPair>& pairs)
{
    std::vector<SuggestionBlock> picks;
    // The first candidate is always taken; each later one needs readable times that overlap no
    // pick. For pairs 09:00–11:00 (5 days), 10:00–12:00 (4) and 13:00–15:00 (3), the second is
    // skipped and the result is 09:00–11:00 and 13:00–15:00.
    for (size_t i = 0; i < pairs.size() && i < 4 && picks.size() < 2; ++i) {
        const auto& candidate = pairs[i].block;
        if (!picks.empty()) {
            auto range = block_range(candidate);
            bool fits = range.has_value();
            for (const auto& pick : picks) {
                auto taken = block_range(pick);
                if (!fits || !taken || overlaps(*range, *taken)) {
                    fits = false;
                    break;
                }
            }
            if (!fits) continue;
        }
        picks.push_back(candidate);
    }
    std::stable_sort(
        picks.begin(), picks.end(),
        [](const SuggestionBlock& a, const SuggestionBlock& b) { return a.start < b.start; });
    return picks;
}

Suggestion usual_suggestion(const Data& data, Day today)
{
    Suggestion usual{"usual", "Your usual", {}, "", false};
    auto pairs = kept_pairs(data, today);
    if (!pairs.empty()) {
        usual.blocks = pick_blocks(pairs);
        // The day count quoted is that of the most-kept pair, even when a second pick was kept on
        // fewer days.
        usual.why = fmt::format("You kept {} on {} of the last {} days.", join_blocks(usual.blocks),
                                pairs.front().days, PLANNER_LOOKBACK_DAYS);
        usual.learned = true;
        return usual;
    }
    std::vector<SuggestionBlock> blocks;
    for (auto& [start, end] : schedule_day_ranges(data.schedules, today))
        blocks.push_back(SuggestionBlock{std::move(start), std::move(end)});
    std::stable_sort(
        blocks.begin(), blocks.end(),
        [](const SuggestionBlock& a, const SuggestionBlock& b) { return a.start < b.start; });
    // Drops equal blocks that the sort leaves side by side.
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    if (!blocks.empty()) {
        usual.why = fmt::format("From your schedule: {}.", join_blocks(blocks));
        usual.blocks = std::move(blocks);
        return usual;
    }
    // Reached when nothing was kept often enough and no schedule blocks today; learned stays
    // false.
    usual.blocks = {SuggestionBlock{"06:00", "10:00"}};
    usual.why = "Mornings are a good start. I'll learn your usual times as you go.";
    return usual;
}

Suggestion both_suggestion(const Suggestion& usual)
{
    std::vector<Range> ranges;
    for (const auto& block : usual.blocks)
        if (auto r = block_range(block)) ranges.push_back(*r);
    if (auto r = block_range(WORK_DAY)) ranges.push_back(*r);
    // Ranges that touch merge here, unlike in pick_blocks: usual 06:00–10:00 (360–600) and the
    // work day 540–1020 become one range 360–1020, written 06:00–17:00.
    std::sort(ranges.begin(), ranges.end());
    std::vector<Range> merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    Suggestion both{"both", "Both", {}, "", usual.learned};
    for (const auto& [start, end] : merged)
        both.blocks.push_back(SuggestionBlock{minute_of_day_text(start), minute_of_day_text(end)});
    both.why = fmt::format("Your usual times plus the work day: {}.", join_blocks(both.blocks));
    return both;
}

}  // namespace

std::string minute_of_day_text(uint32_t minute)
{
    return format_hhmm(minute % MINUTES_PER_DAY);
}

std::string short_time(std::string_view time)
{
    // Only one zero goes; an empty text stays empty.
    if (!time.empty() && time.front() == '0') time.remove_prefix(1);
    return std::string(time);
}

std::string join_blocks(const std::vector<SuggestionBlock>& blocks)
{
    std::string out;
    for (const auto& block : blocks) {
        if (!out.empty()) out += " and ";
        out += fmt::format("{}\u2013{}", short_time(block.start), short_time(block.end));
    }
    return out;
}

std::vector<Suggestion> plan_suggestions(const Data& data, Day today)
{
    Suggestion usual = usual_suggestion(data, today);
    Suggestion standard{"standard",
                        "Standard work day",
                        {WORK_DAY},
                        "Social media off while you work, 9 to 5.",
                        false};
    Suggestion both = both_suggestion(usual);
    return {std::move(usual), std::move(standard), std::move(both)};
}

std::optional<DayPlan> day_plan_for(const Data& data, std::string_view today_text)
{
    for (const auto& plan : data.day_plans)
        if (plan.date == today_text) return plan;
    return std::nullopt;
}

}  // namespace tamsel::state
