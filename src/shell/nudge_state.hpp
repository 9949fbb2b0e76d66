#pragma once

// What the nudges thread remembers between its passes; kept in ShellState behind
// its own lock. Instants are monotonic-clock readings, except the chime's hour,
// which is local time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tamsel::shell {

// A drift away from the focus task.
struct DriftRecord {
    // An app name or a site host.
    std::string target;
    std::chrono::steady_clock::time_point since;
    std::optional<std::chrono::steady_clock::time_point> last_shown;
    // The read-along strip was shown for this drift.
    bool read_shown = false;
};

// The nudge a window shows.
struct NudgeSlot {
    // "checkin", "drift", "chime" or "read".
    std::string kind;
    uint64_t seq = 0;
    // None: it stays until hidden.
    std::optional<std::chrono::steady_clock::time_point> hide_at;
};

// The hour already handled by the chime: the local date ("%Y-%m-%d") and hour.
struct ChimeHour {
    std::string date;
    int hour = 0;
    bool operator==(const ChimeHour&) const = default;
};

struct NudgeState {
    std::optional<DriftRecord> drift;
    std::optional<std::string> on_task_app;
    std::optional<std::chrono::steady_clock::time_point> last_checkin;
    std::optional<std::chrono::steady_clock::time_point> last_poll;
    std::optional<std::chrono::steady_clock::time_point> snooze_until;
    std::optional<std::chrono::steady_clock::time_point> learn_until;
    std::optional<NudgeSlot> banner;
    std::optional<NudgeSlot> marquee;
    uint64_t seq = 0;
    std::optional<ChimeHour> last_chime;
    bool following = false;
};

}  // namespace tamsel::shell
