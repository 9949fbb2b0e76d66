#pragma once

// The thread `tamsel-nudges`: once a second it hides expired nudges, rings the
// hourly chime, checks in on the focus task at an interval, and notices when the
// app or site in front drifts away from the task (with the read-along strip on
// the second card of a drift). Quiet while the user presents or shares.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command.hpp"
#include "platform/desktop_actions.hpp"
#include "platform/front_app.hpp"
#include "platform/presence.hpp"
#include "shell/nudge_config.hpp"
#include "shell/nudge_display.hpp"
#include "state/focus_texts.hpp"

namespace tamsel::shell {

inline constexpr auto POLL_INTERVAL = std::chrono::seconds(2);
inline constexpr auto LEARN_WINDOW = std::chrono::seconds(45);
inline constexpr auto SNOOZE = std::chrono::seconds(120);
inline constexpr int CHECKIN_SECONDS = 8;
inline constexpr int CHIME_SECONDS = 6;
inline constexpr int READ_SECONDS = 12;

// The local wall-clock time the chime reads (no clock correction).
struct LocalTime {
    std::string date;  // "%Y-%m-%d"
    unsigned hour = 0;
    unsigned minute = 0;
};

// Everything the nudges reach. Lives as long as the process.
struct NudgesContext {
    // The state, and where its `state_changed` goes.
    commands::CommandContext& commands;
    NudgeDisplay& display;
    platform::FrontAppProbe& front;
    platform::ScriptRunner& scripts;
    platform::PresenceSignals& presence;
    platform::SoundPlayer& sounds;
    std::function<void(unsigned seconds)> flash_tray;
    // This program's process id: its own windows in front are no drift.
    int32_t own_pid = 0;
    // The monotonic clock: a card's time counts from when it shows, which the
    // checks before it (presenting, the front app) may delay. Without one, from
    // the pass's own instant.
    std::function<MonoTime()> monotonic_now = {};
};

// One pass of the loop at the monotonic `now` and the local time `local`.
void nudges_pass(NudgesContext& context, MonoTime now, const LocalTime& local);

// Forgets the drift and any snooze.
void clear_drift(Locked<NudgeState>& memory);

// The user is on task in `app`: remembered as where "back" returns to; a drift
// ends, and its card hides.
void note_on_task(NudgeDisplay& display, std::string_view app);

// Adds an app or site (trimmed; nothing when empty) to the running focus session
// and to its category's list in the settings, as a state command: saved, emitted
// and queued for sync. Nothing changes without a session. Fails as a command
// does when the change cannot be saved, and then nothing changes.
[[nodiscard]] Result<void> add_task_app(commands::CommandContext& context,
                                        std::string_view target);

// Whether nudges must stay quiet: the session's or the state's presenting flag,
// or, with `pause_when_sharing`, the presenting detection.
bool nudges_quiet(const state::FocusTexts& texts, bool presenting, const NudgeCfg& cfg,
                  platform::PresenceSignals& presence);

}  // namespace tamsel::shell
