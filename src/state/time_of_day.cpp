/*
 * Reads and writes clock times as minutes since midnight, and turns weekday sets, numbered from
 * Monday as 0, into labels. parse_time is the strict reader that time_minutes, parse_hhmm and
 * time_range_minutes build on.
 */
#include "state/time_of_day.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>

#include "base/padded_number.hpp"
#include "base/text_case.hpp"

namespace tamsel::state {

namespace {

constexpr std::array<std::string_view, 7> WEEKDAY_NAMES = {"Mon", "Tue", "Wed", "Thu",
                                                           "Fri", "Sat", "Sun"};

// One or two decimal digits, nothing else.
std::optional<uint32_t> read_small_number(std::string_view text)
{
    // "7" and "07" are both read as 7, but "007" is refused.
    if (text.empty() || text.size() > 2) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

}  // namespace

std::optional<HourMinute> parse_time(std::string_view text)
{
    // Only the whole text is trimmed, so spaces around the colon make it fail. "7:30:00" also
    // fails, because its minute text is "30:00".
    text = trim_ascii_space(text);
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto hour = read_small_number(text.substr(0, colon));
    auto minute = read_small_number(text.substr(colon + 1));
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return HourMinute{*hour, *minute};
}

std::optional<uint32_t> time_minutes(std::string_view text)
{
    auto time = parse_time(text);
    if (!time) return std::nullopt;
    return time->hour * 60 + time->minute;
}

std::optional<uint32_t> parse_hhmm(std::string_view text)
{
    // Only here is "24:00" accepted, as the end of the day. parse_time refuses hour 24.
    if (trim_ascii_space(text) == "24:00") return MINUTES_PER_DAY;
    return time_minutes(text);
}

std::optional<std::pair<uint32_t, uint32_t>> time_range_minutes(std::string_view start,
                                                                std::string_view end)
{
    auto s = time_minutes(start);
    auto e = time_minutes(end);
    if (!s || !e) return std::nullopt;
    // An end at or before the start crosses midnight. "22:00"–"06:00" gives 1320 to 1800, and
    // equal times give a full day: "08:00"–"08:00" gives 480 to 1920.
    if (*e <= *s) *e += MINUTES_PER_DAY;
    return std::pair{*s, *e};
}

std::string format_hhmm(uint32_t minute)
{
    std::string text;
    // 605 splits into 10 and 5, which gives "10:05". The hour is not wrapped, so 1440 gives
    // "24:00".
    append_padded(text, minute / 60, 2);
    text += ':';
    append_padded(text, minute % 60, 2);
    return text;
}

// Sunday has encoding 0 and becomes (0+6)%7 = 6. Monday has encoding 1 and becomes 0.
uint32_t weekday_index(Day day)
{
    // date::weekday counts from Sunday = 0; the stored lists count from Monday.
    return (date::weekday{date::sys_days{day}}.c_encoding() + 6) % 7;
}

bool day_in_list(uint32_t weekday, const std::vector<uint8_t>& days)
{
    return std::find(days.begin(), days.end(), weekday) != days.end();
}

std::vector<std::string> weekday_names(const std::vector<uint8_t>& days)
{
    std::vector<std::string> names;
    for (uint8_t d : days)
        if (d < WEEKDAY_NAMES.size()) names.emplace_back(WEEKDAY_NAMES[d]);
    return names;
}

std::string day_set_label(const std::vector<uint8_t>& days)
{
    // The days are sorted and duplicates removed first, so {6,5,5} gives "Weekends". Any other set
    // is listed Monday first, so {2,0} gives "Mon, Wed".
    std::vector<uint8_t> set = days;
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    if (set.empty()) return "No days";
    if (set == std::vector<uint8_t>{5, 6}) return "Weekends";
    if (set == std::vector<uint8_t>{0, 1, 2, 3, 4}) return "Weekdays";
    if (set == std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6}) return "Every day";
    return fmt::format("{}", fmt::join(weekday_names(set), ", "));
}

}  // namespace tamsel::state
