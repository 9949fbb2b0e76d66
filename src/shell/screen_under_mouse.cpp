/*
 * Picks the monitor under the mouse by pairing screens and monitors by index, and measures a
 * monitor's top inset by finding the screen whose frame origin matches the monitor's origin
 * converted from pixels to points.
 */
#include "shell/screen_under_mouse.hpp"

#include <cmath>

namespace tamsel::shell {

std::optional<platform::Monitor> monitor_under_mouse(platform::Screens& screens)
{
    std::vector<platform::Monitor> monitors = screens.monitors();
    std::vector<platform::Screen> all = screens.screens();
    platform::Point mouse = screens.mouse_location();
    for (size_t i = 0; i < all.size() && i < monitors.size(); ++i)
        if (all[i].frame.contains(mouse)) return monitors[i];
    return screens.primary_monitor();
}

double screen_top_inset(const std::vector<platform::Screen>& screens,
                        const platform::Monitor& monitor)
{
    double scale = monitor.scale > 0 ? monitor.scale : 1;
    double x = monitor.area.x / scale;
    double y = monitor.area.y / scale;
    for (const auto& screen : screens) {
        // A monitor area at x 2880 with scale 2 gives 1440, which matches screen frames at x 1438
        // to 1442.
        if (std::fabs(screen.frame.x - x) <= 2 && std::fabs(screen.frame.y - y) <= 2)
            return (screen.frame.y + screen.frame.height) -
                   (screen.visible_frame.y + screen.visible_frame.height);
    }
    return DEFAULT_TOP_INSET;
}

}  // namespace tamsel::shell
