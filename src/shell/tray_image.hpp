#pragma once

// The tray icon's images. One shape, a shield with a slot through it, drawn
//   - as the 44 x 44 pixmap hosts show as it is: a light shape in a dark rim,
//     which reads on dark and light bars alike;
//   - as a symbolic icon (SVG) that hosts recolour to suit their bar;
//   - as its bare silhouette, for drawings of their own (the application icon);
// and the blank frame the flash alternates with.

#include <string>

#include "base/result.hpp"
#include "platform/tray_icon.hpp"

namespace tamsel::shell {

// The normal icon, drawn from its stored description. Fails only if that
// description is damaged.
[[nodiscard]] Result<platform::Image> tray_icon_image();

// The bare shape, 44 x 44: opaque black where the shape is, transparent elsewhere.
[[nodiscard]] Result<platform::Image> tray_icon_shape();

// The shape as a symbolic SVG icon: paths only, in the neutral grey hosts
// replace with their bar's foreground colour.
[[nodiscard]] Result<std::string> tray_icon_svg();

}  // namespace tamsel::shell
