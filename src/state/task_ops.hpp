#pragma once

// Operations on the tasks of a Data being changed inside the state transaction.

#include "state/corrected_clock.hpp"
#include "state/tasks.hpp"

namespace tamsel::state {

struct Data;

// Stores one task: stamps its updated_at with `now`, queues
// its "task" change, copies its title and category into a running session of that
// task, and replaces the first stored task with the same id in place (or appends it).
void upsert_task(Data& data, Task task);

}  // namespace tamsel::state
