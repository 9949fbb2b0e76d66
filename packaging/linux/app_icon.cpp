// tamsel-app-icon OUT_DIR SIZE...: draws the application's icon for desktop
// menus from the tray icon's shape and writes it as
// OUT_DIR/<n>x<n>/apps/com.tamsel.desktop.png for each size n, and the tray's
// symbolic icon as OUT_DIR/scalable/apps/com.tamsel.desktop-symbolic.svg.
//
// A menu of applications shows the icon as it is, on light and dark themes
// alike, so the shape is drawn in white on a coloured rounded square. Each pixel is the average of
// 8 x 8 samples, so the small sizes stay smooth.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/tray_image.hpp"

namespace {

constexpr int SAMPLES = 8;
// The square's colour, and how much of the icon the shape spans.
constexpr double BACKGROUND[3] = {0x2f, 0x5b, 0xd3};
constexpr double SHAPE_SPAN = 0.8;
constexpr double CORNER = 0.22;

// Whether the point (u, v) of the unit square lies in the rounded square.
bool in_rounded_square(double u, double v)
{
    const double cu = std::min(std::max(u, CORNER), 1 - CORNER);
    const double cv = std::min(std::max(v, CORNER), 1 - CORNER);
    return std::hypot(u - cu, v - cv) <= CORNER;
}

// The tray image's ink at the point (u, v) of the unit square: its alpha, 0 to 1.
double ink_at(const tamsel::platform::Image& tray, double u, double v)
{
    const double margin = (1 - SHAPE_SPAN) / 2;
    const double su = (u - margin) / SHAPE_SPAN;
    const double sv = (v - margin) / SHAPE_SPAN;
    if (su < 0 || sv < 0 || su >= 1 || sv >= 1) return 0;
    const auto x = static_cast<uint32_t>(su * tray.width);
    const auto y = static_cast<uint32_t>(sv * tray.height);
    return tray.rgba[(size_t{y} * tray.width + x) * 4 + 3] / 255.0;
}

std::vector<uint8_t> draw(const tamsel::platform::Image& tray, int size)
{
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double square = 0;
            double ink = 0;
            for (int sy = 0; sy < SAMPLES; ++sy)
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const double u = (x + (sx + 0.5) / SAMPLES) / size;
                    const double v = (y + (sy + 0.5) / SAMPLES) / size;
                    if (!in_rounded_square(u, v)) continue;
                    square += 1;
                    ink += ink_at(tray, u, v);
                }
            const double n = SAMPLES * SAMPLES;
            uint8_t* px = &rgba[(size_t(y) * size + x) * 4];
            // White ink over the square's colour, inside the square only.
            const double white = square > 0 ? ink / square : 0;
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<uint8_t>(
                    std::lround(BACKGROUND[c] + (255 - BACKGROUND[c]) * white));
            px[3] = static_cast<uint8_t>(std::lround(255 * square / n));
        }
    return rgba;
}

bool write_png(const std::filesystem::path& path, std::vector<uint8_t>& rgba, int size)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size,
                                                 size, size * 4, nullptr, nullptr);
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        std::fprintf(stderr, "tamsel-app-icon: %s: %s\n", path.c_str(), error->message);
        g_error_free(error);
    }
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: tamsel-app-icon OUT_DIR SIZE...\n");
        return 2;
    }
    auto tray = tamsel::shell::tray_icon_shape();
    auto svg = tamsel::shell::tray_icon_svg();
    if (!tray || !svg) {
        std::fprintf(stderr, "tamsel-app-icon: %s\n",
                     (!tray ? tray.error() : svg.error()).text().c_str());
        return 1;
    }
    const auto symbolic = std::filesystem::path(argv[1]) / "scalable" / "apps";
    std::filesystem::create_directories(symbolic);
    std::ofstream out(symbolic / "com.tamsel.desktop-symbolic.svg");
    out << *svg;
    out.close();
    if (!out) {
        std::fprintf(stderr, "tamsel-app-icon: could not write the symbolic icon\n");
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "tamsel-app-icon: not a size: %s\n", argv[i]);
            return 2;
        }
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        const auto dir = std::filesystem::path(argv[1]) / square / "apps";
        std::filesystem::create_directories(dir);
        auto rgba = draw(*tray, size);
        if (!write_png(dir / "com.tamsel.desktop.png", rgba, size)) return 1;
    }
    return 0;
}
