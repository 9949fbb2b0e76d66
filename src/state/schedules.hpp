#pragma once

// What a weekly schedule blocks on a given local date, as minute windows and as
// instants, and the identity of one such block.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/corrected_clock.hpp"
#include "state/schedule_records.hpp"

namespace tamsel::state {

// Minutes of one local date with start < end <= 1440.
struct MinuteWindow {
    uint32_t start = 0;
    uint32_t end = 0;

    bool operator==(const MinuteWindow&) const = default;
};

// The merged windows the schedule blocks on `day`: its switched-on slots when the
// weekday is one of its days (and it is not removed), plus its today_keeps ranges
// when they are dated `day`. Sorted; windows that overlap or touch are merged.
std::vector<MinuteWindow> schedule_windows(const Schedule& schedule, Day day);

// The instant at which `minute` of local date `day` occurs (1440 and above run into
// the next days). A repeated local time takes its earlier instant; a skipped one is
// moved one hour on; a time that still does not exist is read as UTC.
Instant window_instant(Day day, uint32_t minute);

// window_instant(day, minute) for many minutes of one day. The zone is looked up
// once for the day when one offset holds from two days before it to two days after
// its second day (so no minute of those days is skipped or repeated); else, and for
// minutes past the second day, each minute is looked up.
class DayInstants {
public:
    explicit DayInstants(Day day);
    Instant at(uint32_t minute) const;

private:
    Day day_;
    std::optional<std::chrono::seconds> offset_;
};

// "{schedule id}:{HH:MM of start}:{%Y-%m-%d}": the source id of one window on one date.
std::string schedule_block_id(std::string_view schedule_id, uint32_t start_minute, Day day);

// Every window of every schedule on `day` as ("HH:MM", "HH:MM") texts, schedules in
// list order; an end at 24:00 is given as "00:00".
std::vector<std::pair<std::string, std::string>> schedule_day_ranges(
    const std::vector<Schedule>& schedules, Day day);

}  // namespace tamsel::state
