#pragma once

// The main thread of the Linux desktop: the thread that owns GLib's default main
// context and runs GTK. Tasks from any thread reach it as sources attached to that
// context, so they run between GTK's own events, in the order they were posted.

#include <functional>
#include <memory>

#include "platform/main_loop.hpp"

namespace tamsel::platform::gtk {

class GtkMainLoop : public MainLoop {
public:
    // Runs `last` on the main thread as run() ends, after the last task and
    // before run() answers: for what must still leave the process, which the
    // program ends right after its loop. A later call replaces it.
    virtual void before_end(std::function<void()> last) = 0;
};

// The calling thread becomes the main thread.
std::unique_ptr<GtkMainLoop> make_gtk_main_loop();

}  // namespace tamsel::platform::gtk
