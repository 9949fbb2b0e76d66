/*
 * Records each shown nudge in the banner or marquee slot of the shared NudgeState, then drives the
 * windows through the NudgeWindows port: it emits the payload, places the window on the monitor
 * under the mouse and shows it without focus. Each show takes a new number from the state's
 * counter. A hide empties the slot at once and hides the window only after NUDGE_HIDE_DELAY, and
 * only when no higher number has taken the slot by then. The lock is always released before any
 * window call.
 */
#include "shell/nudge_display.hpp"

#include <cmath>
#include <string>

namespace tamsel::shell {

namespace {

constexpr double BANNER_WIDTH = 560;
constexpr double MARQUEE_HEIGHT = 120;
constexpr double BANNER_TOP_MARGIN = 6;

// Any label other than the marquee's, the panel's included, maps to the banner slot.
std::optional<NudgeSlot>& slot_of(NudgeState& state, std::string_view label)
{
    return label == WINDOW_MARQUEE ? state.marquee : state.banner;
}

}  // namespace

NudgeFrame nudge_frame(std::string_view label, const NudgeMonitor& monitor, double inset)
{
    // A scale of zero or below counts as 1, so the divisions below never divide by zero.
    double s = monitor.scale > 0 ? monitor.scale : 1;
    // Example: width 2880, scale 2, inset 24 gives y = monitor.y + 48 pixels and a width of 1440
    // points.
    if (label == WINDOW_MARQUEE)
        return {monitor.x, monitor.y + inset * s, monitor.width / s, MARQUEE_HEIGHT};
    // Example: x 0, width 2880, scale 2 gives x = (2880 - 1120) / 2 = 880.
    return {std::round(monitor.x + (monitor.width - BANNER_WIDTH * s) / 2),
            std::round(monitor.y + (inset + BANNER_TOP_MARGIN) * s), std::nullopt, std::nullopt};
}

void NudgeDisplay::show(std::string_view label, const Nudge& nudge, std::optional<int> seconds,
                        MonoTime now)
{
    {
        auto state = memory_.lock();
        // Raised before it is stored, so each show carries a higher number than any earlier one.
        state->seq += 1;
        std::optional<MonoTime> hide_at;
        if (seconds) hide_at = now + std::chrono::seconds(*seconds);
        slot_of(*state, label) = NudgeSlot{nudge.kind, state->seq, hide_at};
    }
    windows_.emit_to_window(label, EVENT_NUDGE, nudge_json(nudge));
    // The slot and the emit stay in effect even when the window does not exist.
    if (!windows_.window_exists(label)) return;
    // With no monitor known, the window keeps its last place and is still shown.
    if (auto monitor = windows_.monitor_under_mouse()) {
        NudgeFrame frame = nudge_frame(label, *monitor, windows_.screen_top_inset(*monitor));
        if (frame.width && frame.height) windows_.set_size(label, *frame.width, *frame.height);
        windows_.set_physical_position(label, frame.x, frame.y);
        // The strip scrolls over whatever the user works in; clicks go through it.
        if (label == WINDOW_MARQUEE) windows_.set_ignore_cursor_events(label);
    }
    windows_.show_without_focus(label);
}

void NudgeDisplay::hide(std::string_view label)
{
    NudgeSlot hidden;
    {
        auto state = memory_.lock();
        auto& slot = slot_of(*state, label);
        // With an empty slot there is no event and no delayed hide, so a second hide does nothing.
        if (!slot) return;
        hidden = *slot;
        slot.reset();
    }
    windows_.emit_to_window(label, EVENT_NUDGE_HIDE, nudge_hide_json(hidden.kind));
    // The page plays its exit animation meanwhile; a nudge shown in between keeps
    // the window up.
    windows_.run_after(NUDGE_HIDE_DELAY, [this, window = std::string(label), seq = hidden.seq] {
        {
            auto state = memory_.lock();
            const auto& slot = slot_of(*state, window);
            // A higher number means a show came after this hide, and the window stays up; an empty
            // slot or an equal number lets the hide go through.
            if (slot && slot->seq > seq) return;
        }
        windows_.hide(window);
    });
}

void NudgeDisplay::hide_all()
{
    hide(WINDOW_BANNER);
    hide(WINDOW_MARQUEE);
}

}  // namespace tamsel::shell
