// The tray icon's images: the pixmap hosts draw as it is must stand out on the
// bars desktops ship, dark and light; the symbolic icon and the bare shape are
// the same shape as the pixmap's.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <utility>

#include "shell/tray_image.hpp"

namespace tamsel::shell {
namespace {

double channel(uint8_t c)
{
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(uint8_t r, uint8_t g, uint8_t b)
{
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

// Contrast ratio of two colours, 1 to 21.
double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Bar {
    const char* name;
    uint8_t grey;
};

TEST(TrayImage, PixmapStandsOutOnDarkAndLightBars)
{
    auto icon = tray_icon_image();
    ASSERT_TRUE(icon.has_value());
    ASSERT_EQ(icon->width, 44u);
    ASSERT_EQ(icon->height, 44u);
    const Bar bars[] = {
        {"black", 0x00}, {"dark grey (Xfce)", 0x2b}, {"dark (GNOME, Plasma)", 0x31},
        {"mid grey", 0x80}, {"light grey", 0xdc},    {"white", 0xff},
    };
    for (const Bar& bar : bars) {
        SCOPED_TRACE(bar.name);
        const double behind = luminance(bar.grey, bar.grey, bar.grey);
        size_t opaque = 0;
        size_t standing_out = 0;
        for (size_t at = 0; at < icon->rgba.size(); at += 4) {
            if (icon->rgba[at + 3] == 0) continue;
            ++opaque;
            const double l = luminance(icon->rgba[at], icon->rgba[at + 1], icon->rgba[at + 2]);
            if (contrast(l, behind) >= 3.0) ++standing_out;
        }
        ASSERT_GT(opaque, 0u);
        // A fifth of the icon, all around its shape, is enough to make it out.
        EXPECT_GE(standing_out * 5, opaque) << standing_out << " of " << opaque;
    }
}

TEST(TrayImage, PixmapOutlinesTheShapeInBothTones)
{
    auto icon = tray_icon_image();
    auto shape = tray_icon_shape();
    ASSERT_TRUE(icon.has_value() && shape.has_value());
    ASSERT_EQ(icon->rgba.size(), shape->rgba.size());
    // Inside the shape the light tone, and every pixel of the shape that
    // touches the outside is ringed by the dark tone.
    auto opaque = [](const platform::Image& image, int x, int y) {
        if (x < 0 || y < 0 || x >= int(image.width) || y >= int(image.height)) return false;
        return image.rgba[(size_t(y) * image.width + x) * 4 + 3] != 0;
    };
    auto grey = [](const platform::Image& image, int x, int y) {
        return image.rgba[(size_t(y) * image.width + x) * 4];
    };
    size_t shape_pixels = 0;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x) {
            if (!opaque(*shape, x, y)) continue;
            ++shape_pixels;
            EXPECT_GE(grey(*icon, x, y), 0xe0) << x << "," << y;
            for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                if (opaque(*shape, x + dx, y + dy)) continue;
                ASSERT_TRUE(opaque(*icon, x + dx, y + dy)) << x + dx << "," << y + dy;
                EXPECT_LE(grey(*icon, x + dx, y + dy), 0x30) << x + dx << "," << y + dy;
            }
        }
    EXPECT_GT(shape_pixels, 44u * 44u / 4);
}

TEST(TrayImage, SymbolicIconIsTheSameShape)
{
    auto svg = tray_icon_svg();
    auto shape = tray_icon_shape();
    ASSERT_TRUE(svg.has_value() && shape.has_value());
    EXPECT_NE(svg->find("fill=\"#bebebe\""), std::string::npos);
    // Rebuild the cells from the path's runs and compare them with the shape,
    // whose cells are 2 x 2 pixels.
    std::set<std::pair<int, int>> from_svg;
    const std::regex run(R"(M(\d+) (\d+)h(\d+)v1h-(\d+)z)");
    for (auto it = std::sregex_iterator(svg->begin(), svg->end(), run); it != std::sregex_iterator();
         ++it) {
        const int col = std::stoi((*it)[1]);
        const int row = std::stoi((*it)[2]);
        ASSERT_EQ((*it)[3], (*it)[4]);
        for (int c = col; c < col + std::stoi((*it)[3]); ++c) from_svg.insert({c, row});
    }
    std::set<std::pair<int, int>> from_shape;
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            if (shape->rgba[(size_t(y) * 44 + x) * 4 + 3] != 0) from_shape.insert({x / 2, y / 2});
    EXPECT_FALSE(from_svg.empty());
    EXPECT_EQ(from_svg, from_shape);
}

}  // namespace
}  // namespace tamsel::shell
