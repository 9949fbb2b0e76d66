#pragma once

// The main thread of the simulated desktop: runs posted tasks one at a time, in
// order, until it is told to stop; the control API hands it tray clicks, menu
// choices and window events, as a desktop's event loop would.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/main_loop.hpp"

namespace tamsel::platform::sim {

class SimMainLoop final : public MainLoop {
public:
    SimMainLoop() = default;

    bool is_main_thread() const override;
    void post(std::function<void()> task) override;

    // The calling thread of `run` becomes the main thread.
    int run() override;
    void stop(int status) override;

    // Posts `task` and waits until it has run; false when the loop has ended or
    // was never run. Requires: not called on the main thread.
    bool run_and_wait(std::function<void()> task);

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;  // Guarded by mutex_.
    std::optional<int> stop_status_;           // Guarded by mutex_.
    bool ended_ = false;                       // Guarded by mutex_.
    std::thread::id main_id_;                  // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
