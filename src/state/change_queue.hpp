#pragma once

#include <string>

#include "base/json_value.hpp"

namespace tamsel::state {

struct Data;

// Queues one record change for upload: drops any pending change for the same
// (kind, id) pair, then appends the new one. Called under the state lock.
void queue_change(Data& data, std::string kind, std::string id, json::Value value,
                  std::string updated_at, bool deleted);

}  // namespace tamsel::state
