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
// How near the panel's sides the page draws its arrow: clear of the rounded
// corners. An icon nearer a side than that (a tray in the screen's corner) is
// out of the arrow's reach.
inline constexpr double PANEL_ARROW_MIN = 28;
inline constexpr double PANEL_ARROW_MAX = PANEL_WIDTH - PANEL_ARROW_MIN;

// clamp(v, lo, hi): lo when v < lo, hi when v > hi, else v (lo wins when lo > hi).
double clamp_to(double v, double lo, double hi);

// A placement under the mouse: the panel's left edge in points (top-left origin
// of the primary screen) and, from the top, its top edge, or, from the bottom,
// its bottom edge, which stays put as the panel's height follows its page. The
// arrow's distance from the left edge when the panel hangs from the top, where
// the arrow can point at the icon (between PANEL_ARROW_MIN and PANEL_ARROW_MAX);
// none otherwise.
struct MousePlacement {
    double x = 0;
    double y = 0;
    std::optional<double> arrow;
    bool from_bottom = false;
    friend bool operator==(const MousePlacement&, const MousePlacement&) = default;
};

// On the screen that holds the mouse (`screens` as the screen port gives them,
// the primary first), beside the tray the mouse is on (the screen's edge whose
// reserved strip holds it, else the edge nearest to it), on the side toward the
// screen's middle: below a top tray, above a bottom one, to the right of a left
// one and to the left of a right one, inside the visible frame; beside a side
// tray, where the screen's bottom holds the panel up, it hangs from its bottom
// edge. None when no screen holds the mouse.
std::optional<MousePlacement> place_under_mouse(platform::Point mouse,
                                                const std::vector<platform::Screen>& screens);

// A placement by the icon's rectangle: the panel's top-left corner in physical
// pixels, rounded, or with `from_bottom` its bottom-left corner (the panel opens
// above the icon).
struct RectPlacement {
    platform::Point corner;
    bool from_bottom = false;
    friend bool operator==(const RectPlacement&, const RectPlacement&) = default;
};

// By the icon's rectangle (none: the top right of the work area) on the monitor
// that holds the rectangle's top-left corner, else the primary monitor. None
// when no monitor is known.
std::optional<RectPlacement> place_by_rect(const std::optional<platform::Rect>& rect,
                                           const std::vector<platform::Monitor>& monitors,
                                           const std::optional<platform::Monitor>& primary);

}  // namespace tamsel::shell
