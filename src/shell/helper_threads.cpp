/*
 * Runs the shell's helper threads and their stoppable sleeps. spawn starts each body on its own
 * thread and records it with a done flag. sleep_for waits on the shared condition variable until a
 * deadline on the clock port. The destructor sets stopping_, wakes every sleeper and joins each
 * thread, and all of this state sits under one mutex.
 */
#include "shell/helper_threads.hpp"

#include <algorithm>
#include <system_error>

namespace tamsel::shell {

HelperThreads::~HelperThreads()
{
    // The list is moved out under the lock and joined outside it, because a helper inside
    // sleep_for needs the mutex to return.
    std::vector<Helper> helpers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        helpers.swap(helpers_);
    }
    wake_.notify_all();
    for (auto& helper : helpers) helper.thread.join();
}

Result<void> HelperThreads::spawn(std::function<void()> body)
{
    std::lock_guard lock(mutex_);
    if (stopping_) return fail("spawn", "the shell is stopping");
    // Threads that ended are joined here, so the list stays as short as the
    // number of helpers that run at once.
    auto ended = std::remove_if(helpers_.begin(), helpers_.end(), [](Helper& helper) {
        // A thread is joined only after its body returned, so this join waits at most for the
        // thread to finish exiting.
        if (!helper.done->load()) return false;
        helper.thread.join();
        return true;
    });
    helpers_.erase(ended, helpers_.end());
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([body = std::move(body), done] {
            body();
            done->store(true);
        });
        helpers_.push_back(Helper{std::move(thread), std::move(done)});
    } catch (const std::system_error& e) {
        return fail("spawn", e.what());
    }
    return {};
}

bool HelperThreads::sleep_for(std::chrono::steady_clock::duration duration)
{
    std::unique_lock lock(mutex_);
    const auto deadline = clock_.monotonic_now() + duration;
    while (!stopping_) {
        // When wait_until returns true the sleep ends, answering false if stopping began
        // meanwhile; otherwise stopping_ is checked again and the wait resumes toward the same
        // deadline.
        if (clock_.wait_until(wake_, lock, deadline)) return !stopping_;
    }
    return false;
}

}  // namespace tamsel::shell
