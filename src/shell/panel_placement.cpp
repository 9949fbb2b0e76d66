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

namespace {

enum class Edge { Top, Bottom, Left, Right };

// The edge whose tray holds the mouse: the strip between the screen's frame and
// its visible frame that the mouse is in. A mouse inside the visible frame (a
// tray that reserves no room) counts for the frame's edge nearest to it; the
// top wins a tie.
Edge tray_edge(platform::Point p, const platform::Screen& screen)
{
    const platform::Rect& f = screen.frame;
    const platform::Rect& v = screen.visible_frame;
    if (p.y > v.y + v.height) return Edge::Top;
    if (p.y < v.y) return Edge::Bottom;
    if (p.x < v.x) return Edge::Left;
    if (p.x > v.x + v.width) return Edge::Right;
    const double top = f.y + f.height - p.y;
    const double bottom = p.y - f.y;
    const double left = p.x - f.x;
    const double right = f.x + f.width - p.x;
    const double nearest = std::min({top, bottom, left, right});
    if (top == nearest) return Edge::Top;
    if (bottom == nearest) return Edge::Bottom;
    return left == nearest ? Edge::Left : Edge::Right;
}

}  // namespace

std::optional<MousePlacement> place_under_mouse(platform::Point mouse,
                                                const std::vector<platform::Screen>& screens)
{
    if (screens.empty()) return std::nullopt;
    const double primary_height = screens.front().frame.height;
    auto screen = std::find_if(screens.begin(), screens.end(),
                               [&](const platform::Screen& s) { return s.frame.contains(mouse); });
    if (screen == screens.end()) return std::nullopt;
    const platform::Rect& v = screen->visible_frame;
    // The visible frame's edges in top-left coordinates.
    const double top = primary_height - (v.y + v.height);
    const double bottom = primary_height - v.y;
    const double x_centred =
        clamp_to(mouse.x - PANEL_WIDTH / 2, v.x + PANEL_MARGIN,
                 std::max(v.x + v.width - PANEL_WIDTH - PANEL_MARGIN, v.x + PANEL_MARGIN));
    const double lowest = std::max(bottom - PANEL_HEIGHT - PANEL_MARGIN, top + PANEL_MARGIN);
    const double y_centred =
        clamp_to(primary_height - mouse.y - PANEL_HEIGHT / 2, top + PANEL_MARGIN, lowest);
    // Beside a side tray, a panel held up by the screen's bottom hangs from its
    // bottom edge: a page shorter than the most it may ask for still ends level
    // with the icon instead of above it.
    const bool side_from_bottom = y_centred == lowest && lowest > top + PANEL_MARGIN;
    const double side_y = side_from_bottom ? bottom - PANEL_MARGIN : y_centred;
    MousePlacement out;
    switch (tray_edge(mouse, *screen)) {
    case Edge::Top:
        // One point below the top of the visible frame.
        out.x = x_centred;
        out.y = top + 1;
        // An arrow kept inside the corners would point beside an icon
        // in the screen's corner: none then.
        if (const double arrow = mouse.x - out.x; arrow >= PANEL_ARROW_MIN && arrow <= PANEL_ARROW_MAX)
            out.arrow = arrow;
        break;
    case Edge::Bottom:
        out.x = x_centred;
        out.y = bottom - 1;
        out.from_bottom = true;
        break;
    case Edge::Left:
        out.x = v.x + 1;
        out.y = side_y;
        out.from_bottom = side_from_bottom;
        break;
    case Edge::Right:
        out.x = v.x + v.width - PANEL_WIDTH - 1;
        out.y = side_y;
        out.from_bottom = side_from_bottom;
        break;
    }
    return out;
}

std::optional<RectPlacement> place_by_rect(const std::optional<platform::Rect>& rect,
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
    bool above = false;
    if (rect) {
        x = rect->x + rect->width / 2 - w / 2;
        const double below = rect->y + rect->height + t;
        above = below + h > bottom;
        y = above ? rect->y - h - t : std::max(below, work.y + t);
    } else {
        x = right - w - 2 * t;
        y = work.y + t;
    }
    x = clamp_to(x, work.x + t, std::max(right - w - t, work.x + t));
    y = clamp_to(y, work.y, std::max(bottom - h, work.y));
    // Above the icon the panel hangs from its bottom edge, next to the icon
    // whatever height its page gives it.
    if (above) return RectPlacement{{std::round(x), std::round(y + h)}, true};
    return RectPlacement{{std::round(x), std::round(y)}, false};
}

}  // namespace tamsel::shell
