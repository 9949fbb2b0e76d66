/*
 * Decides which alarms ring at a tick. alarm_due compares the alarm's time text with the local
 * hour and minute of now and checks the local weekday. ring_alarms then claims one Data::fired key
 * per alarm id and local date, so later ticks that date leave that alarm out of the result.
 */
#include "state/alarms.hpp"

#include <fmt/format.h>

#include "state/data.hpp"
#include "state/time_of_day.hpp"

namespace tamsel::state {

std::string alarm_fired_key(std::string_view alarm_id, Day day)
{
    return fmt::format("alarm:{}:{}", alarm_id, format_day(day));
}

bool alarm_due(const Alarm& alarm, Instant now)
{
    if (!alarm.enabled) return false;
    const auto local = to_local(now);
    const auto local_midnight = date::floor<date::days>(local);
    // Cut to the whole minute, so a tick at local 07:05:42 gives 425 minutes and is compared with
    // "07:05".
    const date::hh_mm_ss time{date::floor<std::chrono::minutes>(local - local_midnight)};
    // The stored text is compared as it is: "7:00" or " 07:00" never rings.
    if (alarm.time !=
        format_hhmm(static_cast<uint32_t>(time.hours().count() * 60 + time.minutes().count())))
        return false;
    return alarm.days.empty() || day_in_list(weekday_index(Day{local_midnight}), alarm.days);
}

std::vector<Alarm> ring_alarms(Data& data, Instant now)
{
    std::vector<Alarm> rung;
    const Day today = local_day(now);
    for (const auto& alarm : data.alarms) {
        if (!alarm_due(alarm, now)) continue;
        // try_emplace leaves an existing key alone and reports false, so alarms sharing an id ring
        // once per date: only the first of them in list order.
        auto [it, inserted] =
            data.fired.try_emplace(alarm_fired_key(alarm.id, today), format_day(today));
        if (inserted) rung.push_back(alarm);
    }
    return rung;
}

}  // namespace tamsel::state
