#pragma once

#include <filesystem>

#include "base/result.hpp"
#include "state/data.hpp"

namespace tamsel::state {

// Keeps Data in `state.json` inside the data directory.

// Writes the whole record through `state.tmp` (created fresh: a stale file or a
// link planted at that name is replaced, never written through): full flush,
// one-step rename, then a sync of the directory so the rename itself is durable.
// On a failure state.json keeps its last good content; nothing is logged here.
// Requires: the caller holds the state lock (saves are serialised by it).
[[nodiscard]] Result<void> write_state(const std::filesystem::path& data_dir, const Data& data);

// The answer of a command whose save failed: "invalid: Couldn't save your change
// ({})." with the file-system error; also logs "saving state failed: {}".
Error save_failed(const Error& cause);

// write_state for writers that carry on after a failure (the engine, the sync,
// the clock correction): a failure is logged ("saving state failed: {}") and
// swallowed, and the record in memory stays as it is.
// Requires: the caller holds the state lock.
void save_state(const std::filesystem::path& data_dir, const Data& data);

// Reads state.json, or starts from default_data() when there is none. A file that
// cannot be read or does not hold Data is logged and moved aside as
// state.corrupt.json. A record that was read is repaired.
// Called once at start-up, before any other thread runs.
Data load_state(const std::filesystem::path& data_dir);

// The repairs of a loaded record: lists folded into "Today" (queuing the changes),
// unknown lock kinds made "quick", dropped change kinds, the format version.
void repair_data(Data& data);

}  // namespace tamsel::state
