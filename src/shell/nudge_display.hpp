#pragma once

// Showing and hiding nudges in the two overlay windows: `banner` (check-ins,
// drift cards, the chime) and `marquee` (the read-along strip).

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "shell/nudge_event.hpp"
#include "shell/shell_state.hpp"

namespace tamsel::shell {

inline constexpr auto NUDGE_HIDE_DELAY = std::chrono::milliseconds(450);

// A monitor in physical pixels, the origin at the top left of the primary screen.
struct NudgeMonitor {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double scale = 1;
};

// What the nudges need of the windows and screens. Failures of window calls are
// ignored by the nudges, so these report none. Any thread may call.
class NudgeWindows {
public:
    virtual ~NudgeWindows() = default;
    // Emits to one window's page; a failure is logged by the implementation.
    virtual void emit_to_window(std::string_view label, std::string_view event,
                                std::string_view payload_json) = 0;
    virtual bool window_exists(std::string_view label) = 0;
    // The monitor under the mouse, else the primary one; none when none is known.
    virtual std::optional<NudgeMonitor> monitor_under_mouse() = 0;
    // The menu bar's height in points above the monitor's visible frame; 24 when
    // no screen matches or no answer came in time.
    virtual double screen_top_inset(const NudgeMonitor& monitor) = 0;
    // The size in points.
    virtual void set_size(std::string_view label, double width, double height) = 0;
    virtual void set_physical_position(std::string_view label, double x, double y) = 0;
    virtual void set_ignore_cursor_events(std::string_view label) = 0;
    // Brings the window to the front without activating the program or taking focus.
    virtual void show_without_focus(std::string_view label) = 0;
    virtual void hide(std::string_view label) = 0;
    // Runs `task` on a short thread of its own after `delay`.
    virtual void run_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// Where a nudge window goes on a monitor with its menu bar `inset` points tall:
// its top-left corner in physical pixels and, for the strip only, its size in
// points (the monitor's width, 120 tall).
struct NudgeFrame {
    double x = 0;
    double y = 0;
    std::optional<double> width;
    std::optional<double> height;
};
NudgeFrame nudge_frame(std::string_view label, const NudgeMonitor& monitor, double inset);

// Shows and hides nudges; the one owner of the banner and marquee slots.
class NudgeDisplay {
public:
    // Requires: both outlive the display and every hiding thread it starts.
    NudgeDisplay(Locked<NudgeState>& memory, NudgeWindows& windows)
        : memory_(memory), windows_(windows)
    {
    }

    // Records the nudge in the window's slot (hidden at now + seconds, or never),
    // emits `nudge` to the window, places it on the monitor under the mouse and
    // brings it to the front without focus.
    void show(std::string_view label, const Nudge& nudge, std::optional<int> seconds, MonoTime now);
    // Empties the window's slot, emits `nudge_hide` and hides the window 450 ms
    // later unless a newer nudge took the slot meanwhile. Nothing when empty.
    void hide(std::string_view label);
    // The banner, then the strip.
    void hide_all();

    Locked<NudgeState>& memory() { return memory_; }

private:
    Locked<NudgeState>& memory_;
    NudgeWindows& windows_;
};

}  // namespace tamsel::shell
