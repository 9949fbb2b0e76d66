#pragma once

// The main thread of the Linux desktop: the thread that owns GLib's default main
// context and runs GTK. Tasks from any thread reach it as sources attached to that
// context, so they run between GTK's own events, in the order they were posted.

#include <memory>

#include "platform/main_loop.hpp"

namespace tamsel::platform::gtk {

// The calling thread becomes the main thread.
std::unique_ptr<MainLoop> make_gtk_main_loop();

}  // namespace tamsel::platform::gtk
