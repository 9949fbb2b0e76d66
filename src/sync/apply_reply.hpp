#pragma once

// What a sync pass does with the server's reply, on the locked Data: drop the
// sent changes from the queue, apply the changes other devices made, and undo
// what the server refused. Also the copy of the user record into the account.

#include <string>
#include <vector>

#include "state/change.hpp"
#include "state/data.hpp"
#include "sync/api_records.hpp"

namespace tamsel::sync {

// Applies one reply; answers the notification text of each refusal, in order.
//   1. Removes from the queue every change equal to a sent one in kind, id and
//      updated_at; a newer edit queued while the request was in flight stays.
//   2. Applies each received change by kind, unless a queued change for the same
//      record is newer (byte order of the stamps). Unreadable data is logged and
//      skipped. Lists never end empty; unknown lock kinds become "quick";
//      lifetime blocks are only added; settings are replaced whole; block ends
//      are replaced by source.
//   3. For each refusal: removes the local record unless the reply also sent it,
//      drops its queued change and sets `last_error`.
//   4. Clears `last_error` when nothing was refused.
// Applying the same reply twice gives the same Data as applying it once.
// Requires: the caller holds the state lock.
std::vector<std::string> apply_sync_reply(state::Data& data,
                                          const std::vector<state::Change>& sent,
                                          const std::vector<state::Change>& received,
                                          const std::vector<Rejected>& rejected);

// Copies the user into the account: id, email, balance, and the name (an empty
// name is stored as none). `signed_in` is left alone.
void apply_user(state::Data& data, const User& user);

}  // namespace tamsel::sync
