#pragma once

// One pass of the sync with the account server (`sync_once`): send the whole
// queue of pending changes with the cursor, apply what the server sends back,
// refresh the user record, report the device with a heartbeat, and tell the pages.
//
// Nothing is lost: a queued change leaves the queue only when the reply that
// covers it has been applied and saved under the state lock; a pass that fails or
// is killed leaves the queue whole, so the next pass sends the same changes again.

#include <string>

#include "base/result.hpp"
#include "sync/sync_context.hpp"

namespace tamsel::sync {

// One pass; one at a time per AppState (`sync_running`). A caller that finds a
// pass running waits for it, polling every 100 ms, and runs its own pass after;
// past `busy_limit` it fails with `offline` "Sync is taking too long.".
// Requires: the state lock is not held.
[[nodiscard]] Result<void> sync_once(const SyncContext& context);

// Stores `online` under the timer lock; answers whether it changed.
// Requires: the timer lock is not held.
bool set_online(state::AppState& state, bool online);

// Builds the current Snapshot, emits it as `state_changed` and answers its text.
// Requires: the state lock is not held.
std::string refresh_pages(state::AppState& state, platform::EventSink& events);

}  // namespace tamsel::sync
