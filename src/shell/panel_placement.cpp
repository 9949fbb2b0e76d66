#include "shell/panel_placement.hpp"

#include <algorithm>
#include <cmath>

namespace tamsel::shell {

double clamp_to(double v, double lo, double hi)
{
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

std::optional<MousePlacement> place_under_mouse(platform::Point mouse,
                                                const std::vector<platform::Screen>& screens)
{
    if (screens.empty()) return std::nullopt;
    const double primary_height = screens.front().frame.height;
    auto screen = std::find_if(screens.begin(), screens.end(),
                               [&](const platform::Screen& s) { return s.frame.contains(mouse); });
    if (screen == screens.end()) return std::nullopt;
    const platform::Rect& v = screen->visible_frame;
    MousePlacement out;
    out.x = clamp_to(mouse.x - PANEL_WIDTH / 2, v.x + PANEL_MARGIN,
                     std::max(v.x + v.width - PANEL_WIDTH - PANEL_MARGIN, v.x + PANEL_MARGIN));
    // One point below the top of the visible frame, in top-left coordinates.
    out.y = primary_height - (v.y + v.height) + 1;
    out.arrow = mouse.x - out.x;
    return out;
}

std::optional<platform::Point> place_by_rect(const std::optional<platform::Rect>& rect,
                                             const std::vector<platform::Monitor>& monitors,
                                             const std::optional<platform::Monitor>& primary)
{
    std::optional<platform::Monitor> monitor;
    if (rect) {
        // The icon's rectangle is in physical pixels already, as the monitors are.
        const platform::Point corner{rect->x, rect->y};
        auto found =
            std::find_if(monitors.begin(), monitors.end(),
                         [&](const platform::Monitor& m) { return m.area.contains(corner); });
        if (found != monitors.end()) monitor = *found;
    }
    if (!monitor) monitor = primary;
    if (!monitor) return std::nullopt;

    const double s = monitor->scale;
    const platform::Rect& work = monitor->work_area;
    const double t = PANEL_MARGIN * s;
    const double w = PANEL_WIDTH * s;
    const double h = PANEL_HEIGHT * s;
    const double right = work.x + work.width;
    const double bottom = work.y + work.height;

    double x = 0;
    double y = 0;
    if (rect) {
        x = rect->x + rect->width / 2 - w / 2;
        const double below = rect->y + rect->height + t;
        y = below + h <= bottom ? std::max(below, work.y + t) : rect->y - h - t;
    } else {
        x = right - w - 2 * t;
        y = work.y + t;
    }
    x = clamp_to(x, work.x + t, std::max(right - w - t, work.x + t));
    y = clamp_to(y, work.y, std::max(bottom - h, work.y));
    return platform::Point{std::round(x), std::round(y)};
}

}  // namespace tamsel::shell
