#pragma once

// The desktop's notification daemon, org.freedesktop.Notifications on the
// session bus.

#include <gio/gio.h>

#include <chrono>
#include <optional>

namespace tamsel::platform::linux_desktop {

inline constexpr const char* NOTIFICATIONS_NAME = "org.freedesktop.Notifications";
inline constexpr const char* NOTIFICATIONS_PATH = "/org/freedesktop/Notifications";
inline constexpr const char* NOTIFICATIONS_INTERFACE = "org.freedesktop.Notifications";

// Whether a daemon answers GetServerInformation within `wait` (a daemon the bus
// starts on demand counts once it has answered). Blocks the calling thread.
bool notification_daemon_answers(GDBusConnection* bus, std::chrono::milliseconds wait);

// The daemon's Inhibited property (notifications held back: Do Not Disturb);
// none when no daemon answers or it has no such property.
std::optional<bool> notifications_inhibited(GDBusConnection* bus, std::chrono::milliseconds wait);

}  // namespace tamsel::platform::linux_desktop
