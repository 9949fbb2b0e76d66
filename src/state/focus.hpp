#pragma once

// Focus sessions and short breaks: starting and ending a run, the record rules of
// pausing, resuming and adding time, and the time left. All operations work on a
// Data being changed inside the state transaction and take the corrected `now`;
// they report no errors (callers check minutes and task ids).
//
// Stored values may be damaged (a negative total, a huge paused time): every sum
// of an instant and a number of seconds saturates at the range of RFC 3339 texts,
// so the arithmetic here never overflows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/corrected_clock.hpp"
#include "state/focus_records.hpp"
#include "state/tasks.hpp"

namespace tamsel::state {

struct Data;

inline constexpr std::string_view RUN_KIND_FOCUS = "focus";
inline constexpr std::string_view RUN_KIND_BREAK = "break";

// `t` plus `seconds`, held within 0000-01-01T00:00:00.000Z .. 9999-12-31T23:59:59.999Z.
Instant instant_after_seconds(Instant t, int64_t seconds);

// Seconds left at `now`: paused_remaining while paused; else the whole seconds
// from now to ends_at, cut toward zero, never below 0, and 0 when ends_at is unreadable.
int64_t focus_seconds_left(const FocusRun& run, Instant now);
// now plus focus_seconds_left.
Instant focus_ends_at(const FocusRun& run, Instant now);

// A fresh run: new session id, total max(minutes, 1) * 60 s from now, not paused.
FocusRun new_focus_run(Instant now, std::string_view kind, std::optional<std::string> task_id,
                       std::optional<std::string> task_title, std::optional<std::string> category,
                       uint32_t minutes, std::optional<std::string> lock_id,
                       std::vector<std::string> on_task_apps);

// Starts a focus session on `task`: a running run ends first ("notdone"), the recap
// is cleared, the on-task apps of the task's category are copied in and, when
// blocking, the focus lock in force is lengthened to cover the session (or a new
// one is added).
void begin_focus(Data& data, Instant now, const Task& task, uint32_t minutes,
                 bool block_distractions);

// Ends the run, if any. A break restores the recap it kept (or the blank recap); a
// focus session is recorded in the history and queued, marks its task done when
// the outcome is "done", and leaves its recap. The session's lock is not touched.
void end_focus(Data& data, Instant now, std::string_view outcome);

// A running run remembers the seconds left; its ends_at and lock stay.
void pause_focus_run(Data& data, Instant now);
// A paused run counts down again from now; a run with a lock then has it cover
// the rest of the run.
void resume_focus_run(Data& data, Instant now);
// Lengthens the run by `minutes` (paused or running) and its lock with it.
void add_focus_run_time(Data& data, Instant now, uint32_t minutes);
// A running focus session ends ("notdone"); the recap moves into a new break of
// `minutes` that replaces any other run.
void begin_break(Data& data, Instant now, uint32_t minutes);

}  // namespace tamsel::state
