#pragma once

#include <filesystem>

#include "state/data.hpp"

namespace tamsel::state {

// Keeps Data in `state.json` inside the data directory.

// Writes the whole record through `state.tmp`: full flush, one-step rename, then a
// sync of the directory so the rename itself is durable. Every failure is logged
// ("saving state failed: {}") and swallowed; state.json keeps its last good content.
// Requires: the caller holds the state lock (saves are serialised by it).
void save_state(const std::filesystem::path& data_dir, const Data& data);

// Reads state.json, or starts from default_data(). An unreadable file is logged and
// moved aside as state.corrupt.json. A record that was read is repaired.
// Called once at start-up, before any other thread runs.
Data load_state(const std::filesystem::path& data_dir);

// The repairs of a loaded record: lists folded into "Today" (queuing the changes),
// unknown lock kinds made "quick", dropped change kinds, the format version.
void repair_data(Data& data);

}  // namespace tamsel::state
