#include "state/lock_ops.hpp"

#include "base/uuid.hpp"
#include "state/blocks.hpp"
#include "state/change_queue.hpp"
#include "state/data.hpp"

namespace tamsel::state {

bool time_not_before(Instant a, Instant b)
{
    return a >= b;
}

std::string add_lock(Data& data, std::string kind, Instant start, Instant end)
{
    Lock lock{new_uuid_v4(),   std::move(kind), to_rfc3339(start),
              to_rfc3339(end), std::nullopt,    now_rfc3339()};
    queue_change(data, "lock", lock.id, lock_to_value(lock), lock.updated_at, false);
    data.locks.push_back(lock);
    return lock.id;
}

void extend_lock(Data& data, std::string_view lock_id, Instant until)
{
    for (auto& lock : data.locks) {
        if (lock.id != lock_id) continue;
        auto ends = parse_instant(lock.ends_at);
        if (ends && time_not_before(*ends, until)) return;
        lock.ends_at = to_rfc3339(until);
        lock.updated_at = now_rfc3339();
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
        if (!starts || !ends || *starts > now || now >= *ends) continue;
        if (block_release_at(data, lock.id)) continue;
        if (!best || lock.ends_at >= best->ends_at) best = &lock;
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace tamsel::state
