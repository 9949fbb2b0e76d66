#pragma once

// The desktop's main thread: the one that runs the event loop, on which the tray,
// menu, window and shortcut handlers run and which alone may ask some questions
// (the tray icon's place, the mouse). Any thread may call.

#include <functional>

namespace tamsel::platform {

class MainThread {
public:
    MainThread() = default;
    virtual ~MainThread() = default;
    MainThread(const MainThread&) = delete;
    MainThread& operator=(const MainThread&) = delete;

    // True on the main thread itself.
    virtual bool is_main_thread() const = 0;
    // Runs `task` on the main thread soon, after the tasks posted before it; returns
    // at once. Tasks posted after the loop ended are dropped.
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace tamsel::platform
