#pragma once

// Whether a view's load went with its web process. A crash or the system
// killing the process comes as a notice, on which the view loads its page
// again. But WebKit also ends a process itself without one: its network
// process has a new web process ended when a message of it arrives before
// the leave the program's side sends for it, which happens under load while
// the pages load. WebKit then loads the page again only in a view on screen,
// and a hidden window stays blank and deaf until it is shown. Such a load is
// known by how it ends: the view stops loading, and the load neither finished
// nor failed.

namespace tamsel::platform::gtk {

class PageReload {
public:
    // The view started or stopped loading. WebKit tells of the stop before it
    // tells that the load finished: a stop is judged once the main loop is
    // idle (abandoned()).
    void loading(bool now)
    {
        if (now) in_flight_ = true;
    }

    // The load finished or failed.
    void ended() { in_flight_ = false; }

    // After a stop: whether the load was lost with its web process, the view
    // `loading_now` or not (a new load since, as after a crash notice, takes
    // its place). Says so once.
    bool abandoned(bool loading_now)
    {
        if (!in_flight_ || loading_now) return false;
        in_flight_ = false;
        return true;
    }

private:
    bool in_flight_ = false;
};

}  // namespace tamsel::platform::gtk
