#pragma once

// The simulated desktop as one bundle: its main thread, screen, windows, tray
// icon and launch at login; and the control routes through which a test or the
// desktop page acts on them:
//
//   GET  /control/windows        [{"label","title","visible","focused","x","y","width",
//                                  "height","always_on_top","ignore_cursor"}]
//   GET  /control/tray           {"title","tooltip","flashing","menu":[{"id","text"}],"rect"}
//   POST /control/tray/click     {"x","y"} optional mouse location: a left-button release
//   POST /control/tray/menu      {"id"}: a menu item chosen
//   POST /control/window-event   {"label","event"}: focus_lost, focus_gained,
//                                close_requested, drag_enter, drag_leave, drag_drop
//   GET  /control/autostart      {"enabled"}
//
// Points, top-left origin of the primary screen.

#include "platform/sim/control_routes.hpp"
#include "platform/sim/sim_launch_at_login.hpp"
#include "platform/sim/sim_main_loop.hpp"
#include "platform/sim/sim_screens.hpp"
#include "platform/sim/sim_tray.hpp"
#include "platform/sim/sim_windows.hpp"

namespace tamsel::platform::sim {

struct SimDesktop {
    // `events` carries what is emitted to a window to its pages.
    explicit SimDesktop(PageEventSink& events) : windows(events) {}
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    SimMainLoop main_loop;
    SimScreens screens;
    SimWindows windows;
    SimTray tray;
    SimLaunchAtLogin launch_at_login;
};

void add_desktop_routes(ControlRoutes& routes, SimDesktop& desktop);

}  // namespace tamsel::platform::sim
