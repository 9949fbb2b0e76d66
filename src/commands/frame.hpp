#pragma once

// The frame of every state command: arguments first (command_args.hpp), then the
// checks that need no state, then the command's change of Data inside the state
// transaction, answered with the Snapshot as JSON text. Also the read-only view.

#include <string>
#include <string_view>
#include <utility>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "commands/command.hpp"
#include "commands/command_args.hpp"
#include "commands/command_error.hpp"
#include "state/app_state.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"
#include "state/snapshot.hpp"
#include "state/transaction.hpp"

namespace tamsel::commands {

inline constexpr std::string_view STATE_CHANGED = "state_changed";

// The Snapshot of the stored Data at the corrected current time as JSON text:
// takes the state lock, builds, releases. Changes, saves and emits nothing.
// Requires: the state lock is not held.
std::string current_snapshot_text(state::AppState& state);

// Runs `change` (Result<void>(Data&, Instant now)) as the command's transaction:
// on success the new Data is saved and its Snapshot built under the lock, then
// written, emitted as `state_changed`, a sync is requested, and the Snapshot is the
// reply. On failure nothing is kept and the error is the reply. The Snapshot is
// built by `build` (Snapshot(AppState&, const Data&, Instant now)) under the lock:
// a change that already worked out part of it hands that on.
// Requires: the state lock is not held.
template <typename Change, typename Build>
Reply run_in_transaction(CommandContext& context, Change&& change, Build&& build)
{
    std::string text;
    auto built =
        state::run_transaction(context.state, std::forward<Change>(change),
                               std::forward<Build>(build), [&](const state::Snapshot& snapshot) {
                                   // Written after the lock is released: other
                                   // writers need not wait for it.
                                   text = state::write_snapshot(snapshot);
                                   // A page that is not listening misses the event;
                                   // the reply still carries it.
                                   context.events.emit(STATE_CHANGED, text);
                               });
    if (!built) return tl::unexpected(std::move(built).error());
    return text;
}

// With the Snapshot built afresh.
template <typename Change>
Reply run_in_transaction(CommandContext& context, Change&& change)
{
    return run_in_transaction(
        context, std::forward<Change>(change),
        [](state::AppState& state, const state::Data& data, state::Instant now) {
            return state::build_snapshot(state, data, now);
        });
}

// Command `get_state`: the current Snapshot. Never fails.
Reply get_state(CommandContext& context, const json::Value& args);

}  // namespace tamsel::commands
