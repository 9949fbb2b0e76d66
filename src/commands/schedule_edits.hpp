#pragma once

// Changes to the weekly schedules of a Data being changed inside the state
// transaction, all bound by one promise: an edit made during a day never shortens
// or removes what the schedule blocks that day. Minutes the stored version blocks
// today and the edited one would not are kept in the schedule's today_keeps for
// today; from tomorrow only the edited times count.

#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "state/corrected_clock.hpp"
#include "state/schedule_records.hpp"
#include "state/schedules.hpp"

namespace tamsel::state {
struct Data;
}

namespace tamsel::commands {

inline constexpr size_t MAX_SCHEDULE_SLOTS = 3;
inline constexpr uint32_t MIN_SLOT_MINUTES = 30;

// Checks and normalises `incoming` (days from its preset, sorted and unique; times
// in the two-digit form, sorted, not overlapping; blank ids replaced by new ones;
// name trimmed; not removed), keeps today's windows of the stored version with the
// same id when the new times do not cover them, and stores it. The first failing
// check is the error (`slots_full` or `invalid` with its message); on an error
// `data` is unchanged.
[[nodiscard]] Result<void> validate_schedule(state::Data& data, state::Instant now,
                                             state::Schedule incoming);

// Stamps `schedule` with `now`, queues its "schedule" change, and replaces the
// first stored schedule with its id in place (or appends it).
void store_schedule(state::Data& data, state::Schedule schedule);

// Deletes the first schedule whose id equals `id`: when it blocks something today
// it stays, removed, keeping today's windows until the day ends; otherwise every
// schedule with that id leaves the list and a deleted change is queued. An unknown
// id changes nothing.
void delete_schedule_at(state::Data& data, state::Instant now, std::string_view id);

// Switches one time of a stored schedule on or off and stores the schedule through
// validate_schedule. `invalid` when the schedule or the time does not exist.
[[nodiscard]] Result<void> set_slot_on_at(state::Data& data, state::Instant now,
                                          std::string_view schedule_id, std::string_view slot_id,
                                          bool on);

// The windows as ranges whose ends are written "HH:MM" ("24:00" for 1440).
std::vector<state::TimeRange> windows_to_ranges(const std::vector<state::MinuteWindow>& windows);

}  // namespace tamsel::commands
