/*
 * Alarm record and its JSON mapping. Record<Alarm> names each field's JSON key and rule, and
 * read_alarm and alarm_to_value hand the struct to record::from_value and record::to_value, which
 * work from that list. Every field except block_minutes carries Rule::Required.
 */
#pragma once

// An alarm: a time of day, the weekdays it rings on and what it does then.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace tamsel::state {

struct Alarm {
    std::string id;
    std::string label;
    std::string time;           // "%H:%M"
    std::vector<uint8_t> days;  // 0 = Monday ... 6 = Sunday; empty: every day
    std::string sound;
    // Listed in the field table without Rule::Required, and held in an optional, so a record may
    // leave it out.
    std::optional<uint32_t> block_minutes;
    bool enabled = false;
    std::string updated_at;

    // Defaulted, so two alarms are equal only when every field matches, days in the same order
    // included.
    bool operator==(const Alarm&) const = default;
};

[[nodiscard]] inline Result<Alarm> read_alarm(const json::Value& v)
{
    return record::from_value<Alarm>(v);
}
inline json::Value alarm_to_value(const Alarm& a)
{
    return record::to_value(a);
}

}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::Alarm> {
    using S = state::Alarm;
    static constexpr std::string_view name = "Alarm";
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id, Rule::Required), field("label", &S::label, Rule::Required),
        field("time", &S::time, Rule::Required), field("days", &S::days, Rule::Required),
        field("sound", &S::sound, Rule::Required), field("block_minutes", &S::block_minutes),
        field("enabled", &S::enabled, Rule::Required),
        field("updated_at", &S::updated_at, Rule::Required));
};

}  // namespace tamsel::record
