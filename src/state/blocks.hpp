#pragma once

// Block windows: every block source of the state (locks, and schedule windows of
// yesterday, today and tomorrow) cut back to its release when ended early, sorted
// and merged into stretches in which at least one block is in force.
//
// Everything is computed from the records on each call; nothing is cached.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/corrected_clock.hpp"
#include "state/lock_records.hpp"
#include "state/settings.hpp"

namespace tamsel::state {

struct Data;

// One block in force for a while.
struct BlockEntry {
    std::string source_id;  // lock id, or schedule_block_id of a schedule window
    std::string kind;       // the lock's kind, or "schedule"
    std::string label;
    Instant start;
    Instant end;  // already cut back to the release when the release comes first
    std::optional<Instant> release;

    bool operator==(const BlockEntry&) const = default;
};

// A stretch of time covered by its entries; windows never overlap or touch.
struct BlockWindow {
    std::vector<BlockEntry> entries;
    Instant start;  // earliest start of the entries
    Instant end;    // latest end of the entries

    bool operator==(const BlockWindow&) const = default;
};

// The first block window after now, as the pages show it.
struct NextBlock {
    std::string label;
    std::string starts_at;
    std::string ends_at;

    bool operator==(const NextBlock&) const = default;
};

// One entry in force at an instant, as the pages show it.
struct ActiveBlock {
    std::string source_id;
    std::string kind;
    std::string label;
    std::string starts_at;
    std::string ends_at;

    bool operator==(const ActiveBlock&) const = default;
};

inline constexpr std::string_view BLOCK_KIND_SCHEDULE = "schedule";

// All block windows in time order.
std::vector<BlockWindow> block_windows(const Data& data, Instant now);
// block_windows(data, now) after a change that only appended `lock` to data.locks
// (`data` is the changed Data), from `before`, the windows of the Data before that
// change at the same now: the new lock's entry is put in its place among them, so
// that a change and the view after it need not work them all out twice. Worked out
// afresh when the new lock could tie in order with another entry or share a source
// id with one.
std::vector<BlockWindow> block_windows_with_lock(std::vector<BlockWindow> before, const Data& data,
                                                 const Lock& lock, Instant now);
// The window with start <= now < end: the current block stretch.
std::optional<BlockWindow> block_window_at(const Data& data, Instant now);
// The same over windows already computed by block_windows(data, now).
std::optional<BlockWindow> block_window_at(const std::vector<BlockWindow>& windows, Instant now);
// The first window starting after now.
std::optional<NextBlock> next_block(const Data& data, Instant now);
// The same over windows already computed by block_windows(data, now).
std::optional<NextBlock> next_block(const std::vector<BlockWindow>& windows, Instant now);

// The entries' labels without repeats: those of schedule entries first, then the rest.
std::vector<std::string> block_labels(const std::vector<BlockEntry>& entries);
// The latest release when every entry has one; else (or for no entries) nothing.
std::optional<Instant> stretch_release_at(const std::vector<BlockEntry>& entries);
// When the block named by `source_id` was released: the newest BlockEnd naming it
// decides; else a lock with that id and a broken_at, plus five minutes.
std::optional<Instant> block_release_at(const Data& data, std::string_view source_id);
// Appends the entry cut back to its release; a block released before it began is dropped.
void add_block_entry(const Data& data, std::vector<BlockEntry>& entries, std::string source_id,
                     std::string kind, std::string label, Instant start, Instant end);
// The entries with start <= at < end.
std::vector<ActiveBlock> active_blocks_at(const std::vector<BlockEntry>& entries, Instant at);
// The locks whose ends_at is after now or unreadable, in list order.
std::vector<Lock> running_locks(const std::vector<Lock>& locks, Instant now);
// The domains of the sites that are on, in list order.
std::vector<std::string> enabled_site_domains(const std::vector<BlockedSite>& sites);

}  // namespace tamsel::state
