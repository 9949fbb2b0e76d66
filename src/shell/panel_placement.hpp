#pragma once

// Where the panel opens: under the mouse on the screen that holds it (points), or
// by the tray icon's rectangle on its monitor (physical pixels). Pure rules.

#include <optional>
#include <vector>

#include "platform/geometry.hpp"
#include "platform/screens.hpp"

namespace tamsel::shell {

inline constexpr double PANEL_WIDTH = 640;
inline constexpr double PANEL_HEIGHT = 460;
inline constexpr double PANEL_MARGIN = 6;

// clamp(v, lo, hi): lo when v < lo, hi when v > hi, else v (lo wins when lo > hi).
double clamp_to(double v, double lo, double hi);

// A placement under the mouse: the panel's top-left corner in points (top-left
// origin of the primary screen) and the arrow's distance from its left edge.
struct MousePlacement {
    double x = 0;
    double y = 0;
    double arrow = 0;
};

// Under the mouse (`screens` as the screen port gives them, the primary first);
// none when no screen holds the mouse.
std::optional<MousePlacement> place_under_mouse(platform::Point mouse,
                                                const std::vector<platform::Screen>& screens);

// By the icon's rectangle (none: the top right of the work area) on the monitor
// that holds the rectangle's top-left corner, else the primary monitor. The
// panel's top-left corner in physical pixels, rounded; none when no monitor is
// known.
std::optional<platform::Point> place_by_rect(const std::optional<platform::Rect>& rect,
                                             const std::vector<platform::Monitor>& monitors,
                                             const std::optional<platform::Monitor>& primary);

}  // namespace tamsel::shell
