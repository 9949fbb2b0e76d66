#pragma once

// Whether a block is in force now: asked by the account commands, the tray and quitting.

#include "state/app_state.hpp"

namespace tamsel::commands {

// A block stretch is in force at the corrected current time.
// Requires: the state lock is not held (it is taken here).
bool is_block_running(state::AppState& state);

}  // namespace tamsel::commands
