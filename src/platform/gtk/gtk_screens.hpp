#pragma once

// The monitors, their work areas and scale as GDK knows them, and the pointer of
// the default seat. GDK is asked on the main thread; other threads wait for it.

#include <memory>

#include "platform/main_thread.hpp"
#include "platform/screens.hpp"

namespace tamsel::platform::gtk {

// Requires: GTK initialised on a display.
std::unique_ptr<Screens> make_gtk_screens(MainThread& main);

}  // namespace tamsel::platform::gtk
