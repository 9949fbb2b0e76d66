/*
 * Keeps at most one pending change per kind and id: every earlier one is erased before the new one
 * is appended.
 */
#include "state/change_queue.hpp"

#include "state/data.hpp"

namespace tamsel::state {

void queue_change(Data& data, std::string kind, std::string id, json::Value value,
                  std::string updated_at, bool deleted)
{
    // The erase moves a record's newest change to the back of the queue.
    std::erase_if(data.pending, [&](const Change& c) { return c.kind == kind && c.id == id; });
    data.pending.push_back(
        Change{std::move(kind), std::move(id), std::move(value), std::move(updated_at), deleted});
}

}  // namespace tamsel::state
