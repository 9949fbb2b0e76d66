#pragma once

// Adding and lengthening the timed blocks of focus sessions and quick blocks, and
// finding the one of a kind in force. Called on a Data being changed inside the
// state transaction (or the engine's tick); every change is stamped and queued for
// upload.
//
// A quick block asked for while a block is in force lengthens the running quick
// block, or carries the block on from where it ends, instead of starting a second
// block beside it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "state/blocks.hpp"
#include "state/corrected_clock.hpp"
#include "state/lock_records.hpp"

namespace tamsel::state {

struct Data;

inline constexpr uint32_t MIN_BLOCK_MINUTES = 5;
inline constexpr uint32_t MAX_BLOCK_MINUTES = 720;

// A block length: 5 to 720 minutes, else `invalid` "A block lasts 5 minutes to 12 hours.".
[[nodiscard]] Result<void> check_block_minutes(uint32_t minutes);

// Starts a quick block of `minutes` at now, or lengthens the block in force when it
// is not already ending early. Used by the quick-block command and when an alarm
// starts a block. Fails with the minutes check; changes `data` only on success.
[[nodiscard]] Result<void> start_quick_block_at(Data& data, Instant now, uint32_t minutes);
// The same, giving the block windows of the changed Data at now (block_windows),
// for the view that follows the change.
[[nodiscard]] Result<std::vector<BlockWindow>> start_quick_block_with_windows(Data& data,
                                                                              Instant now,
                                                                              uint32_t minutes);

// Lengthens the running quick block by `minutes`; with none running, adds a quick
// block that starts where the block in force ends (or now, when none is in force
// or it is ending early).
[[nodiscard]] Result<void> extend_quick_block(Data& data, Instant now, uint32_t minutes);

// Appends a new lock of `kind` from `start` to `end` stamped at `now`, queues its
// "lock" change and returns its id.
std::string add_lock(Data& data, Instant now, std::string kind, Instant start, Instant end);

// Moves the end of the first lock with that id to `until`, stamped at `now`, when it
// ends earlier or its end is unreadable; never shortens a lock. An unknown id does
// nothing.
void extend_lock(Data& data, Instant now, std::string_view lock_id, Instant until);

// Among the locks of `kind` that were not ended early and are in force at `now`
// (both instants readable, starts_at <= now < ends_at): a copy of the one whose
// ends_at text sorts last, the later one in the list on equal texts.
std::optional<Lock> active_lock_of_kind(const Data& data, std::string_view kind, Instant now);

// Instant a is not before instant b.
bool time_not_before(Instant a, Instant b);

}  // namespace tamsel::state
