/*
 * Writes instants as local wall-clock text: local_time_of_day reduces an instant to the hours and
 * minutes since local midnight, and clock_text and local_hhmm write those as 12-hour or 24-hour
 * text.
 */
#include "engine/clock_text.hpp"

#include <fmt/format.h>

namespace tamsel::engine {

namespace {

date::hh_mm_ss<std::chrono::minutes> local_time_of_day(state::Instant instant)
{
    const auto local = state::to_local(instant);
    return date::hh_mm_ss{
        date::floor<std::chrono::minutes>(local - date::floor<date::days>(local))};
}

}  // namespace

std::string clock_text(state::Instant instant)
{
    const auto time = local_time_of_day(instant);
    const auto hour = time.hours().count();
    // Hours 0 and 12 both show as 12: hour 0 gives "12:05 AM", and hour 13 gives "1:05 PM".
    const auto hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return fmt::format("{}:{:02} {}", hour12, time.minutes().count(), hour < 12 ? "AM" : "PM");
}

std::string format_clock_time(std::string_view rfc3339)
{
    auto instant = state::parse_instant(rfc3339);
    return instant ? clock_text(*instant) : std::string();
}

std::string local_hhmm(state::Instant instant)
{
    const auto time = local_time_of_day(instant);
    return fmt::format("{:02}:{:02}", time.hours().count(), time.minutes().count());
}

}  // namespace tamsel::engine
