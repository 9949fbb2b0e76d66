#pragma once

// The screens of the desktop and the mouse, as the panel's placement reads them.
// Any thread may call; answers are a snapshot of the moment.

#include <optional>
#include <vector>

#include "platform/geometry.hpp"

namespace tamsel::platform {

// One screen in points, the origin at the bottom left of the primary screen and
// y growing upwards. The visible frame leaves out the menu bar (and a Dock).
struct Screen {
    Rect frame;
    Rect visible_frame;
    double scale = 1;
};

// The same screen as the window framework describes it: physical pixels, the
// origin at the top left of the primary screen, y growing downwards. The work
// area is the visible frame in those pixels.
struct Monitor {
    Rect area;
    Rect work_area;
    double scale = 1;
};

class Screens {
public:
    Screens() = default;
    virtual ~Screens() = default;
    Screens(const Screens&) = delete;
    Screens& operator=(const Screens&) = delete;

    // Every screen; the primary one first. Empty when none is known.
    virtual std::vector<Screen> screens() = 0;
    // The mouse, in the points of `screens()`.
    virtual Point mouse_location() = 0;
    // Every monitor, the primary one first; and the primary one alone.
    virtual std::vector<Monitor> monitors() = 0;
    virtual std::optional<Monitor> primary_monitor() = 0;
};

}  // namespace tamsel::platform
