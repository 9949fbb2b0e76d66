#pragma once

// When an alarm rings: at most once per local date, at the tick whose local time
// of day equals its time.

#include <string>
#include <string_view>
#include <vector>

#include "state/alarm_records.hpp"
#include "state/corrected_clock.hpp"

namespace tamsel::state {

struct Data;

// "alarm:{id}:{%Y-%m-%d}", the key in Data::fired that stops a second ring that date.
std::string alarm_fired_key(std::string_view alarm_id, Day day);

// Enabled, its time text equal to the local "%H:%M" of now, and now's local
// weekday in its days (or its days empty). The fired keys are not consulted.
bool alarm_due(const Alarm& alarm, Instant now);

// The alarms, in list order, that are due at now and have not yet rung today;
// each one's key is stored in Data::fired with today's date.
std::vector<Alarm> ring_alarms(Data& data, Instant now);

}  // namespace tamsel::state
