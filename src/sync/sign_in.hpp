#pragma once

// What follows a successful login or registration: the session is stored, the
// account marked signed in, every local record queued for upload when this record
// has never synced for the user, and a first pass is run.

#include <string>

#include "base/result.hpp"
#include "state/data.hpp"
#include "sync/api_records.hpp"
#include "sync/sync_context.hpp"

namespace tamsel::sync {

// Queues one change per local record (lists, tasks, schedules, locks, lifetime
// blocks, unblock requests, alarms, the settings, focus history, day plans) with
// the record's own stamp, unless a change for the same kind and id was already
// queued. Block ends are not uploaded. Requires: the caller holds the state lock.
void queue_everything(state::Data& data);

// Stores the token (a failure is "invalid: Couldn't save your session ({})." and
// nothing of the sign-in is kept), signs the account in with the user (a change of
// user forgets the cursor), queues everything when there is no cursor, saves,
// marks the server reachable, runs a first pass (its failure is only logged), and
// answers the Snapshot it emits. Requires: the state lock is not held.
[[nodiscard]] Result<std::string> after_sign_in(const SyncContext& context, const AuthResp& auth);

}  // namespace tamsel::sync
