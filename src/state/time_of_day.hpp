#pragma once

// Times of day, minutes of the day and weekday lists.
//
// A minute of the day runs from 0 (midnight at the start of the day) to 1440
// (midnight at its end); only parse_hhmm accepts "24:00". Weekdays are numbered
// 0 = Monday ... 6 = Sunday; numbers above 6 name no day.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/corrected_clock.hpp"

namespace tamsel::state {

inline constexpr uint32_t MINUTES_PER_DAY = 1440;

struct HourMinute {
    uint32_t hour = 0;
    uint32_t minute = 0;
};

// The trimmed text as "H:M" with hour 0-23 and minute 0-59, one or two digits each.
std::optional<HourMinute> parse_time(std::string_view text);
// parse_time as hour * 60 + minute, without "24:00".
std::optional<uint32_t> time_minutes(std::string_view text);
// Like time_minutes, but the trimmed text "24:00" gives 1440.
std::optional<uint32_t> parse_hhmm(std::string_view text);
// Both ends by time_minutes; an end not after the start is moved one day on,
// so 22:00-02:00 gives (1320, 1560) and 09:00-09:00 a full day.
std::optional<std::pair<uint32_t, uint32_t>> time_range_minutes(std::string_view start,
                                                                std::string_view end);
// "HH:MM" of minute / 60 and minute % 60; 1440 is written "24:00".
std::string format_hhmm(uint32_t minute);

// 0 for Monday through 6 for Sunday.
uint32_t weekday_index(Day day);
bool day_in_list(uint32_t weekday, const std::vector<uint8_t>& days);
// "Mon" ... "Sun" of the listed days in list order; numbers above 6 are skipped.
std::vector<std::string> weekday_names(const std::vector<uint8_t>& days);
// "No days", "Weekends", "Weekdays", "Every day", or the names joined with ", ".
std::string day_set_label(const std::vector<uint8_t>& days);

}  // namespace tamsel::state
