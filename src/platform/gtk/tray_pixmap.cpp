/*
 * Checks the program's RGBA images, converts them into the bus's ARGB pixmaps and wraps them as
 * the a(iiay) property value.
 */
#include "platform/gtk/tray_pixmap.hpp"

namespace tamsel::platform::gtk {

Result<void> check_icon(const Image& icon)
{
    // Four bytes a pixel, computed in size_t: a 16 by 16 icon needs exactly 1024 bytes.
    if (icon.rgba.size() != size_t{icon.width} * icon.height * 4)
        return fail("tray", "the icon's pixels do not match its size");
    return {};
}

Pixmap to_pixmap(const Image& image)
{
    Pixmap out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    out.argb.resize(image.rgba.size());
    // Moves each pixel's alpha to the front, so bytes R,G,B,A become A,R,G,B; a trailing partial
    // pixel stays zero.
    for (size_t at = 0; at + 3 < image.rgba.size(); at += 4) {
        out.argb[at] = image.rgba[at + 3];
        out.argb[at + 1] = image.rgba[at];
        out.argb[at + 2] = image.rgba[at + 1];
        out.argb[at + 3] = image.rgba[at + 2];
    }
    return out;
}

Pixmap blank_pixmap(const Pixmap& like)
{
    return Pixmap{like.width, like.height, std::vector<uint8_t>(like.argb.size(), 0)};
}

GVariant* pixmap_array(const std::optional<Pixmap>& pixmap)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    // No pixmap gives an empty array; the bytes are copied into the variant.
    if (pixmap) {
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap->argb.data(),
                                                    pixmap->argb.size(), 1);
        g_variant_builder_add(&builder, "(ii@ay)", pixmap->width, pixmap->height, bytes);
    }
    return g_variant_builder_end(&builder);
}

}  // namespace tamsel::platform::gtk
