#pragma once

#include <memory>

#include "platform/notifier.hpp"

namespace tamsel::platform::linux_desktop {

// Notifications through org.freedesktop.Notifications on the session bus, sent
// from a thread of its own (tamsel-notify) so that no caller waits on the daemon:
// app name "Tamsel", the title as summary, the body, and a sound as the theme's
// "sound-name" hint. When the bus or the daemon is missing, one warning is
// logged (again only after a notification got through in between); nothing is
// retried.
std::unique_ptr<Notifier> make_dbus_notifier();

}  // namespace tamsel::platform::linux_desktop
