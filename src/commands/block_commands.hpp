#pragma once

// Quick blocks and ending a block early.
//
// A quick block asked for while a block is in force lengthens the running quick
// block, or carries the block on from where it ends, instead of starting a second
// block beside it. Ending early costs $1 (from the account on the server, or the
// local balance while signed out) and opens the sites only after a short wait.

#include <cstdint>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "commands/command.hpp"
#include "state/clock.hpp"
#include "state/data.hpp"

namespace tamsel::commands {

inline constexpr int64_t END_EARLY_COST_CENTS = 100;

// Starts a quick block of `minutes` at now, or lengthens the block in force when it
// is not already ending early. Also used when an alarm starts a block.
// Fails with the minutes check; changes `data` only on success.
[[nodiscard]] Result<void> start_quick_block_at(state::Data& data, state::Instant now,
                                                uint32_t minutes);

// Lengthens the running quick block by `minutes`; with none running, adds a quick
// block that starts where the block in force ends (or now, when none is in force
// or it is ending early).
[[nodiscard]] Result<void> extend_quick_block(state::Data& data, state::Instant now,
                                              uint32_t minutes);

// The minutes of wait after ending early: the setting when it is 5, 10 or 20, else 5.
uint32_t end_early_wait_minutes(const state::Data& data);

// Commands {minutes}, {minutes} and {reason}; each answers with the Snapshot.
Reply start_quick_block(CommandContext& context, const json::Value& args);
Reply extend_block(CommandContext& context, const json::Value& args);
// Takes the state lock twice (read, then apply) and never across the request to
// the account server.
Reply end_block_early(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
