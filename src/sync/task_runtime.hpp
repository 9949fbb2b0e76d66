#pragma once

// The asynchronous runtime: a fixed pool of threads that runs commands and
// background tasks (the sync, the adult-list refresh, the server-time check).
// spawn() may be called from any thread and returns at once. A task that throws
// is logged and dropped; it never takes the pool down.

#include <cstddef>
#include <functional>
#include <memory>

namespace tamsel::sync {

// Starts a task on the asynchronous runtime and returns at once. A task that is
// never run is destroyed instead.
using SpawnTask = std::function<void(std::function<void()>)>;

class TaskRuntime {
public:
    // Requires: threads > 0.
    explicit TaskRuntime(size_t threads);
    // Stops the pool: tasks not yet started are dropped, running ones are awaited.
    ~TaskRuntime();
    TaskRuntime(const TaskRuntime&) = delete;
    TaskRuntime& operator=(const TaskRuntime&) = delete;

    void spawn(std::function<void()> task);

    // Waits until every task spawned so far has run, then ends the threads; tasks
    // spawned after it are not run.
    void join();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tamsel::sync
