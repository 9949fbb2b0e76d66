#pragma once

#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/desktop_actions.hpp"
#include "platform/front_app.hpp"

namespace tamsel::platform::linux_desktop {

// The X11 desktop as EWMH window managers describe it on the root window, read
// through its own XCB connection (thread-safe; an X error is an answer, never an
// abort).
//
// The front app is the window named by _NET_ACTIVE_WINDOW: its name is the
// displayed name of its application's desktop entry where one matches (by
// StartupWMClass or executable), else the class part of WM_CLASS, else the
// /proc/<pid>/comm of its _NET_WM_PID; its process is that comm; its pid is
// that _NET_WM_PID (0 when not set); it has no bundle id. No window, a window
// that is gone, or no display: none.
//
// Activation brings the topmost window (by _NET_CLIENT_LIST_STACKING, else
// _NET_CLIENT_LIST) whose WM_CLASS class or instance or process name equals the
// name, or the StartupWMClass, id or executable of the entry so named,
// ignoring ASCII case, to the front with an EWMH _NET_ACTIVE_WINDOW client
// message to the root window, as a pager asks it. With no such window it
// starts the application from its desktop entry.
class EwmhDesktop : public FrontAppProbe, public AppActivation {};

// `display` is an X display name; empty: $DISPLAY. Fails when it cannot be
// opened.
[[nodiscard]] Result<std::unique_ptr<EwmhDesktop>> open_ewmh_desktop(const std::string& display);

// The front app's name for a window's WM_CLASS class and its process's name.
std::string front_app_name(const std::string& wm_class, const std::string& comm);

}  // namespace tamsel::platform::linux_desktop
