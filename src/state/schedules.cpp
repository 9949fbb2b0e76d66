#include "state/schedules.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/padded_number.hpp"
#include "state/time_of_day.hpp"

namespace tamsel::state {

namespace {

void add_if_readable(std::vector<MinuteWindow>& out, std::string_view start, std::string_view end)
{
    auto s = parse_hhmm(start);
    auto e = parse_hhmm(end);
    if (s && e) out.push_back({*s, *e});
}

// Converts a local time that exists once or twice; nothing when it does not exist.
std::optional<Instant> existing_local_time(const date::time_zone& zone,
                                           date::local_time<std::chrono::milliseconds> local)
{
    auto info = zone.get_info(local);
    switch (info.result) {
    case date::local_info::unique:
    case date::local_info::ambiguous:
        // For a repeated hour `first` is the period before the change, whose larger
        // offset gives the earlier of the two instants.
        return Instant{local.time_since_epoch()} - info.first.offset;
    case date::local_info::nonexistent:
        break;
    }
    return std::nullopt;
}

}  // namespace

std::vector<MinuteWindow> schedule_windows(const Schedule& schedule, Day day)
{
    std::vector<MinuteWindow> pairs;
    if (!schedule.removed && day_in_list(weekday_index(day), schedule.days)) {
        for (const auto& slot : schedule.slots)
            if (slot.on) add_if_readable(pairs, slot.start, slot.end);
    }
    if (schedule.today_keeps) {
        auto keep_day = parse_day(schedule.today_keeps->date);
        if (keep_day && *keep_day == day)
            for (const auto& range : schedule.today_keeps->slots)
                add_if_readable(pairs, range.start, range.end);
    }
    std::erase_if(pairs, [](const MinuteWindow& w) { return w.start >= w.end; });
    std::sort(pairs.begin(), pairs.end(), [](const MinuteWindow& a, const MinuteWindow& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });

    std::vector<MinuteWindow> merged;
    for (const auto& w : pairs) {
        if (!merged.empty() && merged.back().end >= w.start)
            merged.back().end = std::max(merged.back().end, w.end);
        else
            merged.push_back(w);
    }
    return merged;
}

Instant window_instant(Day day, uint32_t minute)
{
    date::local_days local_day{day};
    local_day += date::days{minute / MINUTES_PER_DAY};
    minute %= MINUTES_PER_DAY;
    date::local_time<std::chrono::milliseconds> local = local_day + std::chrono::minutes{minute};

    const date::time_zone& zone = *local_zone();
    if (auto at = existing_local_time(zone, local)) return *at;
    if (auto at = existing_local_time(zone, local + std::chrono::hours{1})) return *at;
    return Instant{local.time_since_epoch()};
}

DayInstants::DayInstants(Day day) : day_(day)
{
    // Two days on either side is more than any two offsets of one zone differ by, so
    // no other period can also hold these local times.
    constexpr auto MARGIN = date::days{2};
    const date::local_seconds midnight{date::local_days{day}};
    const auto info = local_zone()->get_info(midnight);
    if (info.result != date::local_info::unique) return;
    const date::sys_seconds from{midnight.time_since_epoch() - info.first.offset};
    if (info.first.begin <= from - MARGIN && from + date::days{2} + MARGIN <= info.first.end)
        offset_ = info.first.offset;
}

Instant DayInstants::at(uint32_t minute) const
{
    if (!offset_ || minute >= 2 * MINUTES_PER_DAY) return window_instant(day_, minute);
    const date::local_time<std::chrono::milliseconds> local =
        date::local_days{day_} + std::chrono::minutes{minute};
    return Instant{local.time_since_epoch()} - *offset_;
}

std::string schedule_block_id(std::string_view schedule_id, uint32_t start_minute, Day day)
{
    // Put together by hand: one is made for every schedule window each time the
    // blocks are worked out, and formatting cost more than the rest of that work.
    std::string id;
    id.reserve(schedule_id.size() + 18);
    id.append(schedule_id);
    id += ':';
    append_padded(id, start_minute / 60, 2);
    id += ':';
    append_padded(id, start_minute % 60, 2);
    id += ':';
    append_day(id, day);
    return id;
}

std::vector<std::pair<std::string, std::string>> schedule_day_ranges(
    const std::vector<Schedule>& schedules, Day day)
{
    std::vector<std::pair<std::string, std::string>> ranges;
    for (const auto& schedule : schedules)
        for (const auto& w : schedule_windows(schedule, day))
            ranges.emplace_back(format_hhmm(w.start), format_hhmm(w.end % MINUTES_PER_DAY));
    return ranges;
}

}  // namespace tamsel::state
