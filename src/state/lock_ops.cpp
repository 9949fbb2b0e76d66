/*
 * Creates, lengthens and finds timed locks in Data, queueing each new or changed lock as a "lock"
 * change. A quick block request first reads the block windows at now. With no window in force, or
 * one already ending early, it adds a lock from now. With a quick lock in force, it lengthens that
 * lock. Otherwise it adds a lock that starts where the window in force ends.
 */
#include "state/lock_ops.hpp"

#include <chrono>

#include "base/uuid.hpp"
#include "state/blocks.hpp"
#include "state/change_queue.hpp"
#include "state/data.hpp"

namespace tamsel::state {
namespace {

constexpr std::string_view QUICK = "quick";

Instant plus_minutes(Instant at, uint32_t minutes)
{
    return at + std::chrono::minutes(minutes);
}

// The block in force at now, unless every block in it was already ended early.
const BlockWindow* window_not_ending(const std::vector<BlockWindow>& windows, Instant now)
{
    // The first window containing now decides; one whose entries already have a stretch release
    // time yields none.
    for (const auto& window : windows)
        if (window.start <= now && now < window.end)
            return stretch_release_at(window.entries) ? nullptr : &window;
    return nullptr;
}

// Adds a quick block from `start` for `minutes`; the windows after it follow from
// those before.
std::vector<BlockWindow> add_quick_lock(Data& data, Instant now, Instant start, uint32_t minutes,
                                        std::vector<BlockWindow> before)
{
    add_lock(data, now, std::string(QUICK), start, plus_minutes(start, minutes));
    // add_lock appends, so the new lock is the last in data.locks.
    return block_windows_with_lock(std::move(before), data, data.locks.back(), now);
}

// Lengthens the running quick block by `minutes`.
void extend_running(Data& data, Instant now, const Lock& running, uint32_t minutes)
{
    // A lock in force has a readable end.
    Instant end = parse_instant(running.ends_at).value_or(now);
    extend_lock(data, now, running.id, plus_minutes(end, minutes));
}

}  // namespace

bool time_not_before(Instant a, Instant b)
{
    return a >= b;
}

std::string add_lock(Data& data, Instant now, std::string kind, Instant start, Instant end)
{
    // Not yet ended early; updated_at is the stamp `now`.
    Lock lock{new_uuid_v4(),   std::move(kind), to_rfc3339(start),
              to_rfc3339(end), std::nullopt,    to_rfc3339(now)};
    // The false flag marks a change rather than a deletion.
    queue_change(data, "lock", lock.id, lock_to_value(lock), lock.updated_at, false);
    data.locks.push_back(lock);
    return lock.id;
}

void extend_lock(Data& data, Instant now, std::string_view lock_id, Instant until)
{
    for (auto& lock : data.locks.edit()) {
        if (lock.id != lock_id) continue;
        auto ends = parse_instant(lock.ends_at);
        // An end already at or after `until` stays, and no change is queued; e.g. ends 30 minutes
        // from now, until 20 minutes: nothing happens.
        if (ends && time_not_before(*ends, until)) return;
        lock.ends_at = to_rfc3339(until);
        lock.updated_at = to_rfc3339(now);
        queue_change(data, "lock", lock.id, lock_to_value(lock), lock.updated_at, false);
        return;
    }
}

std::optional<Lock> active_lock_of_kind(const Data& data, std::string_view kind, Instant now)
{
    const Lock* best = nullptr;
    for (const auto& lock : data.locks) {
        if (lock.kind != kind) continue;
        auto starts = parse_instant(lock.starts_at);
        auto ends = parse_instant(lock.ends_at);
        // Both instants must read; in force means starts_at <= now < ends_at.
        if (!starts || !ends || *starts > now || now >= *ends) continue;
        // Locks already ended early are skipped.
        if (block_release_at(data, lock.id)) continue;
        if (!best || lock.ends_at >= best->ends_at) best = &lock;
    }
    if (!best) return std::nullopt;
    return *best;
}

Result<void> check_block_minutes(uint32_t minutes)
{
    if (minutes < MIN_BLOCK_MINUTES || minutes > MAX_BLOCK_MINUTES)
        return tl::unexpected(make_error("invalid", "A block lasts 5 minutes to 12 hours."));
    return {};
}

Result<void> start_quick_block_at(Data& data, Instant now, uint32_t minutes)
{
    auto windows = start_quick_block_with_windows(data, now, minutes);
    // The windows are dropped; only success or the error is passed on.
    if (!windows) return fail(std::move(windows).error());
    return {};
}

Result<std::vector<BlockWindow>> start_quick_block_with_windows(Data& data, Instant now,
                                                                uint32_t minutes)
{
    if (auto checked = check_block_minutes(minutes); !checked) return fail(checked.error());
    auto windows = block_windows(data, now);
    const BlockWindow* window = window_not_ending(windows, now);
    // The windows are worked out from the earlier ones plus the new lock.
    if (!window) return add_quick_lock(data, now, now, minutes, std::move(windows));
    // A block is in force: it is lengthened rather than joined by a second one.
    if (auto running = active_lock_of_kind(data, QUICK, now)) {
        extend_running(data, now, *running, minutes);
        // Windows are recomputed in full because an existing lock changed.
        return block_windows(data, now);
    }
    // A block in force without a quick lock: the quick block follows it, e.g. a window ending in
    // 20 minutes and 30 minutes asked gives a lock from minute 20 to minute 50.
    const Instant base = window->end;
    return add_quick_lock(data, now, base, minutes, std::move(windows));
}

Result<void> extend_quick_block(Data& data, Instant now, uint32_t minutes)
{
    // A bad length returns the check's error and leaves `data` unchanged.
    if (auto checked = check_block_minutes(minutes); !checked) return checked;
    if (auto running = active_lock_of_kind(data, QUICK, now)) {
        extend_running(data, now, *running, minutes);
        return {};
    }
    const auto windows = block_windows(data, now);
    const BlockWindow* window = window_not_ending(windows, now);
    // No window in force, or one ending early: the new lock starts now.
    Instant base = window ? window->end : now;
    add_lock(data, now, std::string(QUICK), base, plus_minutes(base, minutes));
    return {};
}

}  // namespace tamsel::state
