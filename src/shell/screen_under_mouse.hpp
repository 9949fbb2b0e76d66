#pragma once

// Where the nudge windows go: the monitor under the mouse and the height of its
// menu bar.

#include <optional>
#include <vector>

#include "platform/screens.hpp"

namespace tamsel::shell {

inline constexpr double DEFAULT_TOP_INSET = 24;

// The monitor of the screen holding the mouse, else the primary monitor; none
// when no monitor is known. Screens and monitors list the same displays in the
// same order, the primary first.
std::optional<platform::Monitor> monitor_under_mouse(platform::Screens& screens);

// The height in points of the screen area above the visible frame (the menu bar)
// of the first screen whose frame origin lies within 2 points of the monitor's
// position in points; 24 when none does.
double screen_top_inset(const std::vector<platform::Screen>& screens,
                        const platform::Monitor& monitor);

}  // namespace tamsel::shell
