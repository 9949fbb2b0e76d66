#pragma once

// The main thread of the Linux desktop: the thread that owns GLib's default main
// context and runs GTK. Tasks from any thread reach it as sources attached to that
// context, so they run between GTK's own events, in the order they were posted.

#include <memory>

#include "platform/main_thread.hpp"

namespace tamsel::platform::gtk {

class GtkMainLoop : public MainThread {
public:
    // Runs the default main context on the calling thread, which must be the one
    // that made this loop, until `stop`; answers the status given to it. Tasks
    // left when it ends are dropped.
    virtual int run() = 0;
    // Ends `run` after the task that runs now; any thread. The first status wins.
    virtual void stop(int status) = 0;
};

// The calling thread becomes the main thread.
std::unique_ptr<GtkMainLoop> make_gtk_main_loop();

}  // namespace tamsel::platform::gtk
