#pragma once

// The tray's windowing side on GTK: where the pointer is, and the tray menu as
// a GtkMenu popped up at a point of the root window, for a host that asks the
// item to show its menu (ContextMenu) instead of drawing the exported one.

#include <memory>

#include "platform/gtk/gtk_tray.hpp"

namespace tamsel::platform::gtk {

// Requires: GTK initialised on a display; used on the main thread.
std::unique_ptr<TrayDesktop> make_gtk_tray_desktop();

}  // namespace tamsel::platform::gtk
