#pragma once

// The tray icon's images: the normal 44 x 44 template image (a dark shape on a
// transparent background, tinted by the menu bar) and the blank frame the flash
// alternates with.

#include "base/result.hpp"
#include "platform/tray_icon.hpp"

namespace tamsel::shell {

// The normal icon, drawn from its stored description. Fails only if that
// description is damaged.
[[nodiscard]] Result<platform::Image> tray_icon_image();

// 32 x 32 RGBA, all 4,096 bytes 0.
platform::Image blank_tray_frame();

}  // namespace tamsel::shell
