#pragma once

// The panel window: placing and showing it under the tray icon, telling its page
// the route and where the tray arrow points, hiding it when it loses the focus,
// holding it open while a system prompt is up; and sending an event to one
// window. Every operation does nothing when its window does not exist.

#include <optional>
#include <string_view>

#include "platform/geometry.hpp"
#include "platform/windows.hpp"
#include "shell/shell.hpp"

namespace tamsel::shell {

inline constexpr std::string_view PANEL = "panel";

// Sends the event to that window's page only; a failure is logged as
// "emit {} to {} failed: {}" and otherwise ignored. Any thread.
void emit_to_window(Shell& shell, std::string_view label, std::string_view event,
                    std::string_view payload_json);

// Emits `navigate` {route} to the panel, then places it without a rectangle.
// Any thread.
void navigate_panel(Shell& shell, std::string_view route);

// Positions, shows and focuses the panel: under the mouse when a rectangle is
// given and the call runs on the main thread (the tray click), else by the
// rectangle (or the tray icon's own) on its monitor. Sets `shown_at` and ends a
// running tray flash at its next step. Any thread.
void place_panel(Shell& shell, const std::optional<platform::Rect>& icon_rect);

// Hides the panel; failures are ignored. Any thread.
void hide_panel_window(Shell& shell);

// Sleeps 5 s, then hides the panel unless it has the keyboard focus. Runs on a
// helper thread of its own; answers at once.
void spawn_hide_panel_unless_focused(Shell& shell);

// Keeps the panel open while it lives (a system prompt is up).
class PanelHold {
public:
    explicit PanelHold(Shell& shell);
    ~PanelHold();
    PanelHold(const PanelHold&) = delete;
    PanelHold& operator=(const PanelHold&) = delete;

private:
    Shell& shell_;
};

// Subtracts one hold, never below 0.
void drop_panel_hold(Shell& shell);

// The panel's window events (main thread): focus loss hides it unless held, dragged
// over or shown less than 250 ms ago; a close request hides it; drags are tracked.
void on_panel_window_event(Shell& shell, platform::WindowEvent event);

}  // namespace tamsel::shell
