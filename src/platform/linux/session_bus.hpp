#pragma once

#include "base/result.hpp"
#include "platform/linux/gio_handles.hpp"

namespace tamsel::platform::linux_desktop {

// A connection of its own to the user's session bus (DBUS_SESSION_BUS_ADDRESS),
// not the process-wide shared one, so that each service holds what it uses and
// lets it go. Fails when there is no session bus.
[[nodiscard]] Result<BusHandle> open_session_bus();

}  // namespace tamsel::platform::linux_desktop
