#pragma once

// The desktop's event loop on the main thread, as its executable runs it: the
// program only posts to it (MainThread) and ends it through the ports' `exit`.

#include "platform/main_thread.hpp"

namespace tamsel::platform {

class MainLoop : public MainThread {
public:
    // Runs posted tasks (and the desktop's own events) on the calling thread, which
    // must be the one that made the loop, until `stop`; answers the status given
    // to it. Tasks left when it ends are dropped.
    virtual int run() = 0;
    // Ends `run` after the task that runs now; any thread. The first status wins.
    virtual void stop(int status) = 0;
};

}  // namespace tamsel::platform
