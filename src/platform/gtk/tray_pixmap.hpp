#pragma once

// The tray icon's pictures as the item hands them to hosts: pixmaps of the bus's
// icon format, made from the program's images.

#include <glib.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "platform/tray_icon.hpp"

namespace tamsel::platform::gtk {

// One pixmap of the bus's icon format: ARGB, 32 bits a pixel in network byte order.
struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> argb;
};

// Fails when the image's pixels do not match its size.
[[nodiscard]] Result<void> check_icon(const Image& icon);

Pixmap to_pixmap(const Image& image);

// A pixmap of the same size whose every pixel is clear.
Pixmap blank_pixmap(const Pixmap& like);

// The property's value a(iiay): the pixmap, or none.
GVariant* pixmap_array(const std::optional<Pixmap>& pixmap);

}  // namespace tamsel::platform::gtk
