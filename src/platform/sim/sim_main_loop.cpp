/*
 * Runs posted tasks one at a time, oldest first, on the thread that called run, until stop is
 * called. After the loop ends, posts are ignored and tasks still queued are destroyed without
 * running. run_and_wait turns a posted task into a blocking call by watching for the task's
 * destruction as well as its completion.
 */
#include "platform/sim/sim_main_loop.hpp"

#include <memory>

namespace tamsel::platform::sim {

bool SimMainLoop::is_main_thread() const
{
    std::lock_guard lock(mutex_);
    return main_id_ == std::this_thread::get_id();
}

void SimMainLoop::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
}

int SimMainLoop::run()
{
    std::unique_lock lock(mutex_);
    main_id_ = std::this_thread::get_id();
    for (;;) {
        // Stop takes precedence: once a status is set, the loop leaves even with tasks still
        // queued.
        ready_.wait(lock, [this] { return stop_status_ || !tasks_.empty(); });
        if (stop_status_) break;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // The lock is released while a task runs, so the task can post or stop without deadlocking
        // on mutex_.
        lock.unlock();
        task();
        lock.lock();
    }
    ended_ = true;
    // Tasks left over are dropped; whoever waits on one hears of it through its
    // destruction.
    auto dropped = std::move(tasks_);
    const int status = *stop_status_;
    lock.unlock();
    // Cleared only after unlocking, so a dropped task's destructor that calls post does not
    // deadlock on mutex_.
    dropped.clear();
    return status;
}

void SimMainLoop::stop(int status)
{
    {
        std::lock_guard lock(mutex_);
        if (!stop_status_) stop_status_ = status;
    }
    ready_.notify_all();
}

bool SimMainLoop::run_and_wait(std::function<void()> task)
{
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool ran = false;
        bool gone = false;
    };
    auto done = std::make_shared<Done>();
    // Set when the posted task is destroyed, run or not, so a loop that ends
    // first does not leave the caller waiting.
    struct Signal {
        std::shared_ptr<Done> done;
        ~Signal()
        {
            if (!done) return;
            std::lock_guard lock(done->mutex);
            done->gone = true;
            done->cv.notify_all();
        }
    };
    auto signal = std::make_shared<Signal>();
    signal->done = done;
    post([task = std::move(task), signal]() {
        task();
        std::lock_guard lock(signal->done->mutex);
        signal->done->ran = true;
    });
    // Only the posted task keeps Signal from here on; when that task is destroyed, whether it ran
    // or not, gone is set and the wait below ends.
    signal.reset();
    std::unique_lock lock(done->mutex);
    done->cv.wait(lock, [&] { return done->gone; });
    return done->ran;
}

}  // namespace tamsel::platform::sim
