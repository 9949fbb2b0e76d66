/*
 * Hides an asio thread pool behind a pointer to Impl; spawn posts each task wrapped in a handler
 * that logs and swallows any exception, and join and the destructor wait on the pool.
 */
#include "sync/task_runtime.hpp"

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <exception>

#include "base/log.hpp"

namespace tamsel::sync {

struct TaskRuntime::Impl {
    explicit Impl(size_t threads) : pool(threads) {}
    asio::thread_pool pool;
};

TaskRuntime::TaskRuntime(size_t threads) : impl_(std::make_unique<Impl>(threads)) {}

TaskRuntime::~TaskRuntime()
{
    // Stopping first drops queued tasks so only running ones are awaited; joining alone would run
    // the whole queue.
    impl_->pool.stop();
    impl_->pool.join();
}

void TaskRuntime::spawn(std::function<void()> task)
{
    asio::post(impl_->pool, [task = std::move(task)]() {
        // An exception leaving a pool thread would end the process.
        try {
            task();
        } catch (const std::exception& e) {
            log::error(log::TARGET_LIB, "task failed: {}", e.what());
        } catch (...) {
            log::error(log::TARGET_LIB, "task failed");
        }
    });
}

void TaskRuntime::join()
{
    impl_->pool.join();
}

}  // namespace tamsel::sync
