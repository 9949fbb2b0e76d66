#pragma once

// The applications installed on this desktop, as their desktop entries
// describe them (the XDG data directories' applications/*.desktop, read
// through GIO). Any thread may call.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace tamsel::platform::linux_desktop {

// What a window tells of its application.
struct WindowOwner {
    std::string klass;     // WM_CLASS class
    std::string instance;  // WM_CLASS instance
    std::string process;   // /proc/<pid>/comm of its _NET_WM_PID
};

// The displayed name (Name=) of the entry of the window's application: the
// entry whose StartupWMClass equals the class or the instance, else the one
// whose executable's file name equals the process name, the instance or the
// class; all compared ignoring ASCII case, hidden entries left out. None when
// no entry matches.
std::optional<std::string> desktop_app_name(const WindowOwner& owner);

// The names, in lower case, a window of the application called `name` may
// carry as its class, instance or process name: `name` itself, and for the
// entry whose displayed name is `name`, its StartupWMClass, its id and its
// executable's file name.
std::vector<std::string> window_names_of(std::string_view name);

// Starts the application whose entry has the displayed name `name` (or whose
// StartupWMClass, entry id or executable's file name is `name`), ignoring
// ASCII case. Fails with "not_found" when no entry matches, else with the
// launch's own error.
[[nodiscard]] Result<void> launch_desktop_app(std::string_view name);

}  // namespace tamsel::platform::linux_desktop
