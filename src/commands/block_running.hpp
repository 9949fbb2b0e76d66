#pragma once

// Whether a block is in force now: asked by the account commands, the tray and quitting.

#include <vector>

#include "base/result.hpp"
#include "state/app_state.hpp"
#include "state/corrected_clock.hpp"
#include "state/settings.hpp"

namespace tamsel::commands {

// A block stretch is in force at the corrected current time.
// Requires: the state lock is not held (it is taken here).
bool is_block_running(state::AppState& state);

// Ending early is the one way out of a running block: while a block stretch is
// in force at `now`, a change of the site list that would switch off or remove a
// site that `data` blocks fails with the code block_running, naming the site.
// Switching sites on and adding sites always pass.
[[nodiscard]] Result<void> check_blocked_sites_kept(const state::Data& data, state::Instant now,
                                                    const std::vector<state::BlockedSite>& after);

}  // namespace tamsel::commands
