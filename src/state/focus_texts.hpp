#pragma once

// The status texts of the running session that the nudges show and read out.

#include <optional>
#include <string>
#include <vector>

#include "state/corrected_clock.hpp"
#include "state/settings.hpp"

namespace tamsel::state {

struct Data;
class AppState;

struct FocusTexts {
    std::string task_title;
    // "25 m left in your 25-minute task"
    std::string remaining_label;
    // The run's apps, then those of its category not yet among them.
    std::vector<std::string> on_task_apps;
    std::string read_line;
    Settings settings;
    bool presenting = false;
};

// The texts of the run in `data` at `now`; nothing when no run exists.
std::optional<FocusTexts> focus_texts_at(const Data& data, Instant now);
// Takes the state lock, reads the corrected clock and builds the texts.
// Requires: the state lock is not held by the caller.
std::optional<FocusTexts> focus_texts(AppState& state);

// "{remaining} left in your {duration} task" for seconds left and the planned total.
std::string remaining_label(int64_t seconds_left, int64_t total_sec);
// The line read out for a task title (trimmed, first letter lowered unless the
// second is a capital, trailing full stops and exclamation marks removed).
std::string read_line(const std::optional<std::string>& task_title);

}  // namespace tamsel::state
