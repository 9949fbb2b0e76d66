#pragma once

#include <string>
#include <utility>

#include "base/json_value.hpp"
#include "base/result.hpp"

namespace tamsel::state {

struct Data;

// The JSON form of a record for a queued change, or null when it could not be made.
inline json::Value value_or_null(Result<json::Value> value)
{
    return value ? std::move(*value) : json::Value();
}

// Queues one record change for upload: drops any pending change for the same
// (kind, id) pair, then appends the new one. Called under the state lock.
void queue_change(Data& data, std::string kind, std::string id, json::Value value,
                  std::string updated_at, bool deleted);

}  // namespace tamsel::state
