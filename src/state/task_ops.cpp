#include "state/task_ops.hpp"

#include <algorithm>

#include "state/change_queue.hpp"
#include "state/corrected_clock.hpp"
#include "state/data.hpp"

namespace tamsel::state {

void upsert_task(Data& data, Task task)
{
    // Read again, not the command's instant: a stamp must not be older than its
    // write, since the sync's last writer wins by it.
    task.updated_at = now_rfc3339();
    queue_change(data, "task", task.id, task_to_value(task), task.updated_at, false);
    // The running session shows the task's current name.
    if (data.focus && data.focus->task_id == task.id) {
        data.focus->task_title = task.title;
        data.focus->category = task.category;
    }
    auto& tasks = data.tasks.edit();
    auto it =
        std::find_if(tasks.begin(), tasks.end(), [&](const Task& t) { return t.id == task.id; });
    if (it != tasks.end())
        *it = std::move(task);
    else
        tasks.push_back(std::move(task));
}

}  // namespace tamsel::state
