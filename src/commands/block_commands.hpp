#pragma once

// Quick blocks and ending a block early.
//
// The quick-block rules themselves live with the lock rules (state/lock_ops.hpp),
// where the engine's alarms reach them too. Ending early costs $1 (from the account on the server,
// or the local balance while signed out) and opens the sites only after a short wait.

#include <cstdint>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "commands/command.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"

namespace tamsel::commands {

inline constexpr int64_t END_EARLY_COST_CENTS = 100;

// The minutes of wait after ending early: the setting when it is 5, 10 or 20, else 5.
uint32_t end_early_wait_minutes(const state::Data& data);

// Commands {minutes}, {minutes} and {reason}; each answers with the Snapshot.
Reply start_quick_block(CommandContext& context, const json::Value& args);
Reply extend_block(CommandContext& context, const json::Value& args);
// Takes the state lock twice (read, then apply) and never across the request to
// the account server.
Reply end_block_early(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
