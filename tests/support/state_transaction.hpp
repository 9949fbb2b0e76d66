#pragma once

// A state transaction whose view is the Snapshot, as the page commands answer,
// for tests that commit a change without a command.

#include <utility>

#include "state/snapshot.hpp"
#include "state/transaction.hpp"

namespace tamsel::testing {

// emit: void(const Snapshot&), called after the lock is released
template <typename Change, typename Emit>
Result<state::Snapshot> run_state_transaction(state::AppState& state, Change&& change, Emit&& emit)
{
    return state::run_transaction(
        state, std::forward<Change>(change),
        [](state::AppState& app, const state::Data& data, state::Instant now) {
            return state::build_snapshot(app, data, now);
        },
        std::forward<Emit>(emit));
}

}  // namespace tamsel::testing
