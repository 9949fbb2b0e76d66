/*
 * Holds the weekly schedule records and how each is read from and written to JSON values through
 * its Record field list. A Schedule carries its weekdays and slots, plus today_keeps: ranges for
 * one date that schedule_windows adds whatever the weekday or removed flag says.
 */
#pragma once

// The records of weekly schedules. The rules on them (windows, labels) live elsewhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace tamsel::state {

struct ScheduleSlot {
    std::string id;
    std::string start;  // "HH:MM"
    std::string end;    // "HH:MM", "24:00" allowed
    // Only slots with on set give windows in schedule_windows.
    bool on = false;

    bool operator==(const ScheduleSlot&) const = default;
};

struct TimeRange {
    std::string start;
    std::string end;

    bool operator==(const TimeRange&) const = default;
};

// Ranges that must still block on one date after an edit or deletion that day.
struct TodayKeeps {
    std::string date;  // "%Y-%m-%d"
    std::vector<TimeRange> slots;

    bool operator==(const TodayKeeps&) const = default;
};

struct Schedule {
    std::string id;
    std::optional<std::string> name;
    std::string days_preset;    // "every", "weekdays", "weekends" or "custom"
    // Checked against the weekday of the date through day_in_list; a date whose weekday is missing
    // gets no slot windows.
    std::vector<uint8_t> days;  // 0 = Monday ... 6 = Sunday
    std::vector<ScheduleSlot> slots;
    // Used only on the day its date parses to; on other days its ranges are ignored.
    std::optional<TodayKeeps> today_keeps;
    // A removed schedule gives no slot windows, but its today_keeps ranges still apply on their
    // date.
    bool removed = false;
    std::string updated_at;

    bool operator==(const Schedule&) const = default;
};

// The field names and Required marks in the Record below decide what a stored schedule must carry.
[[nodiscard]] inline Result<Schedule> read_schedule(const json::Value& v)
{
    return record::from_value<Schedule>(v);
}
inline json::Value schedule_to_value(const Schedule& s)
{
    return record::to_value(s);
}

}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::ScheduleSlot> {
    using S = state::ScheduleSlot;
    static constexpr std::string_view name = "ScheduleSlot";
    // The slot id is the one field of a slot not marked Required.
    static constexpr auto fields =
        std::make_tuple(field("id", &S::id), field("start", &S::start, Rule::Required),
                        field("end", &S::end, Rule::Required), field("on", &S::on, Rule::Required));
};

template <>
struct Record<state::TimeRange> {
    using S = state::TimeRange;
    static constexpr std::string_view name = "TimeRange";
    static constexpr auto fields = std::make_tuple(field("start", &S::start, Rule::Required),
                                                   field("end", &S::end, Rule::Required));
};

template <>
struct Record<state::TodayKeeps> {
    using S = state::TodayKeeps;
    static constexpr std::string_view name = "TodayKeeps";
    static constexpr auto fields = std::make_tuple(field("date", &S::date, Rule::Required),
                                                   field("slots", &S::slots, Rule::Required));
};

template <>
struct Record<state::Schedule> {
    using S = state::Schedule;
    static constexpr std::string_view name = "Schedule";
    // name, today_keeps and removed are the fields not marked Required.
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id, Rule::Required), field("name", &S::name),
        field("days_preset", &S::days_preset, Rule::Required),
        field("days", &S::days, Rule::Required), field("slots", &S::slots, Rule::Required),
        field("today_keeps", &S::today_keeps), field("removed", &S::removed),
        field("updated_at", &S::updated_at, Rule::Required));
};

}  // namespace tamsel::record
