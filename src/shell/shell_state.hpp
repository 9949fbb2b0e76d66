#pragma once

// The shell's shared record: what the window, tray, nudge, permission and command
// handlers share, and the tray title the engine last set. Created empty by setup
// and kept for the life of the process.
//
// Four independent locks, one per field. No code path holds two of them, none is
// held together with the state lock, and none across a window call, an emission,
// a sleep, a script or a process run. Instants are readings of the monotonic
// clock: the shell measures intervals, not dates.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "shell/nudge_state.hpp"

namespace tamsel::shell {

using MonoTime = std::chrono::steady_clock::time_point;

struct PanelState {
    // When the panel was last placed and shown.
    std::optional<MonoTime> shown_at;
    // When it was last hidden by losing the focus.
    std::optional<MonoTime> hidden_at;
    // Holds that keep the panel open (a system prompt is up); never below 0.
    uint32_t holds = 0;
    // A drag is over the panel.
    bool drag_over = false;
};

// One field behind its own lock. `lock()` answers a guard through which the field
// is read and written; keep it for a few statements only.
template <typename T>
class Locked {
public:
    class Guard {
    public:
        explicit Guard(Locked& owner) : lock_(owner.mutex_), value_(owner.value_) {}
        T& operator*() { return value_; }
        T* operator->() { return &value_; }

    private:
        std::unique_lock<std::mutex> lock_;
        T& value_;
    };

    Guard lock() { return Guard(*this); }

private:
    std::mutex mutex_;
    T value_{};
};

struct ShellState {
    // 1: the end of the running tray-icon flash; none when no flash runs.
    Locked<std::optional<MonoTime>> flash_until;
    // 2: the nudges thread's memory.
    Locked<NudgeState> nudge;
    // 3: the panel's timing and holds.
    Locked<PanelState> panel;
};

}  // namespace tamsel::shell
