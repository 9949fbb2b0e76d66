#pragma once

// The four windows of the program as setup builds them, and the native settings
// each gets after creation.

#include <array>
#include <cstdint>

#include "platform/windows.hpp"

namespace tamsel::shell {

// macOS collection behaviours and window levels of the native windows.
inline constexpr uint32_t PANEL_COLLECTION_BEHAVIOR =
    322;  // active space, ignores cycle, full-screen auxiliary
inline constexpr uint32_t OVERLAY_COLLECTION_BEHAVIOR =
    337;  // all spaces, stationary, ignores cycle, full-screen auxiliary
inline constexpr uint32_t ONBOARDING_COLLECTION_BEHAVIOR =
    258;                                      // active space, full-screen auxiliary
inline constexpr int32_t PANEL_LEVEL = 101;   // pop-up menu
inline constexpr int32_t OVERLAY_LEVEL = 25;  // status
inline constexpr double ONBOARDING_CORNER_RADIUS = 28;

platform::WindowOptions panel_window_spec();
platform::WindowOptions banner_window_spec();
platform::WindowOptions marquee_window_spec();
platform::WindowOptions onboarding_window_spec();

// The native settings of `banner` and `marquee`: collection behaviour 337, level
// 25, no shadow. Does nothing when the native window cannot be obtained.
void pin_overlay_window(platform::Windows& windows, std::string_view label);

}  // namespace tamsel::shell
