#pragma once

// The nudges' memory inside ShellState, behind the nudge lock. Instants are
// readings of the monotonic clock.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "state/app_state.hpp"

namespace tamsel::shell {

using MonoInstant = std::chrono::steady_clock::time_point;

struct DriftRecord {
    // The app name or site host drifted to; follows the latest off-task poll.
    std::string target;
    MonoInstant since;
    std::optional<MonoInstant> last_shown;
    // The read-along strip was shown for this drift.
    bool read_shown = false;
};

// The nudge a window shows. An empty slot keeps the kind and seq it last had.
struct NudgeSlot {
    std::string kind;
    uint64_t seq = 0;
    // None: the nudge stays until hidden.
    std::optional<MonoInstant> hide_at;
};

// A local date and hour, the hour the chime last handled.
struct ChimeHour {
    int32_t day = 0;  // days since 1970-01-01, local
    unsigned hour = 0;
    bool operator==(const ChimeHour&) const = default;
};

struct NudgeState {
    std::optional<DriftRecord> drift;
    // The last front app seen on task: where "back" returns to.
    std::optional<std::string> on_task_app;
    std::optional<MonoInstant> last_checkin;
    std::optional<MonoInstant> last_poll;
    // Drift cards are silent until then.
    std::optional<MonoInstant> snooze_until;
    // A session whose task lists no apps learns them until then.
    std::optional<MonoInstant> learn_until;
    std::optional<NudgeSlot> banner;
    std::optional<NudgeSlot> marquee;
    // Nudges shown so far; each takes the next value.
    uint64_t seq = 0;
    std::optional<ChimeHour> last_chime;
    // A focus session is being followed.
    bool following = false;
};

// NudgeState with its lock, one of the four of ShellState. Held only for short
// reads and writes: never across a window call, an emission, a script, a sleep
// or the state lock.
class NudgeMemory {
public:
    NudgeMemory() = default;
    NudgeMemory(const NudgeMemory&) = delete;
    NudgeMemory& operator=(const NudgeMemory&) = delete;

    state::Locked<NudgeState> lock() { return state::Locked<NudgeState>(mutex_, state_); }

private:
    std::mutex mutex_;
    NudgeState state_;  // Guarded by mutex_.
};

}  // namespace tamsel::shell
