#pragma once

#include <utility>

#include "base/result.hpp"
#include "state/app_state.hpp"
#include "state/corrected_clock.hpp"
#include "state/store.hpp"

namespace tamsel::state {

// Runs one change of Data as a transaction:
//   read the corrected clock once; take the state lock; copy Data; run the change
//   on the copy; on success save it, swap it in, build the view from the new Data,
//   release the lock, emit the view, wake the engine (so that the hosts file
//   follows at once), request a sync and answer with the view.
//   On failure of the change or of the save the copy is dropped: Data and
//   state.json stay as they were, nothing is emitted or requested.
//
// change: Result<void>(Data& copy, Instant now)
// build:  View(AppState&, const Data&, Instant now), called under the state lock
// emit:   void(const View&), called after the lock is released
template <typename Change, typename Build, typename Emit>
auto run_transaction(AppState& state, Change&& change, Build&& build, Emit&& emit)
    -> Result<std::invoke_result_t<Build, AppState&, const Data&, Instant>>
{
    Instant now = clock_now();
    auto view = [&]() -> Result<std::invoke_result_t<Build, AppState&, const Data&, Instant>> {
        auto data = state.lock_data();
        Data copy = *data;
        auto changed = change(copy, now);
        if (!changed) return tl::unexpected(std::move(changed).error());
        // The answer promises the change is on disk: when the save fails the copy
        // is dropped, so memory and state.json keep agreeing.
        auto saved = write_state(state.data_dir(), copy);
        if (!saved) return tl::unexpected(save_failed(saved.error()));
        *data = std::move(copy);
        return build(state, *data, now);
    }();
    if (!view) return view;
    emit(*view);
    state.wake_engine.notify();
    request_sync(state);
    return view;
}

// A change that comes from the account server rather than a page, as a
// transaction without a view: under the state lock the change runs on a copy that
// is saved and swapped in; then the engine is woken. The caller refreshes the
// pages when it is done, and no sync is requested: the change came from one.
// On failure of the change or of the save, Data and state.json stay as they were.
//
// change: Result<void>(Data& copy, Instant now)
template <typename Change>
Result<void> commit_change(AppState& state, Change&& change)
{
    Instant now = clock_now();
    {
        auto data = state.lock_data();
        Data copy = *data;
        auto changed = change(copy, now);
        if (!changed) return changed;
        auto saved = write_state(state.data_dir(), copy);
        if (!saved) return tl::unexpected(save_failed(saved.error()));
        *data = std::move(copy);
    }
    state.wake_engine.notify();
    return {};
}

}  // namespace tamsel::state
