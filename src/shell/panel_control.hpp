#pragma once

// What the shortcuts, the link handler and the shell commands do with the
// windows: the panel's operations, the onboarding window, and the events sent to
// one window. Any thread may call; implementations move window calls to the
// desktop's main thread themselves.

#include <string_view>

namespace tamsel::shell {

class PanelControl {
public:
    virtual ~PanelControl() = default;
    // The window `panel` exists and answers that it is visible.
    virtual bool panel_visible() = 0;
    // Sends one event to the pages of one window; a failure is logged.
    virtual void emit_to_window(std::string_view label, std::string_view event,
                                std::string_view payload_json) = 0;
    // Shows and focuses the panel under the tray icon.
    virtual void place_panel() = 0;
    // Tells the panel's page the route, then places the panel.
    virtual void navigate_panel(std::string_view route) = 0;
    virtual void hide_panel_window() = 0;
    // Closes the window `onboarding` when it exists.
    virtual void close_onboarding() = 0;
    // On a short thread of its own: 5 s later the panel hides unless it has focus.
    virtual void hide_panel_unless_focused() = 0;
};

}  // namespace tamsel::shell
