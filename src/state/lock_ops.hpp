#pragma once

// Adding and lengthening the timed blocks of focus sessions and quick blocks, and
// finding the one of a kind in force. Called on a Data being changed inside the
// state transaction; every change is stamped and queued for upload.

#include <optional>
#include <string>
#include <string_view>

#include "state/clock.hpp"
#include "state/lock_records.hpp"

namespace tamsel::state {

struct Data;

// Appends a new lock of `kind` from `start` to `end`, queues its "lock" change and
// returns its id.
std::string add_lock(Data& data, std::string kind, Instant start, Instant end);

// Moves the end of the first lock with that id to `until` when it ends earlier or
// its end is unreadable; never shortens a lock. An unknown id does nothing.
void extend_lock(Data& data, std::string_view lock_id, Instant until);

// Among the locks of `kind` that were not ended early and are in force at `now`
// (both instants readable, starts_at <= now < ends_at): a copy of the one whose
// ends_at text sorts last, the later one in the list on equal texts.
std::optional<Lock> active_lock_of_kind(const Data& data, std::string_view kind, Instant now);

// Instant a is not before instant b.
bool time_not_before(Instant a, Instant b);

}  // namespace tamsel::state
