#include "shell/panel_placement.hpp"

#include <gtest/gtest.h>

namespace tamsel::shell {
namespace {

using platform::Monitor;
using platform::Point;
using platform::Rect;
using platform::Screen;

// A screen of w x h points with a menu bar of 24, at (x, y) in the bottom-left
// coordinates of the primary screen.
Screen screen(double x, double y, double w, double h)
{
    return Screen{Rect{x, y, w, h}, Rect{x, y, w, h - 24}, 2};
}

TEST(PanelPlacement, UnderTheMouse)
{
    const Screen primary = screen(0, 0, 1440, 900);
    const Screen narrow = screen(1440, 0, 600, 500);  // narrower than 652
    struct Case {
        const char* name;
        Point mouse;
        std::vector<Screen> screens;
        std::optional<MousePlacement> want;
    };
    const Case cases[] = {
        {"centred under the mouse", {700, 890}, {primary}, MousePlacement{380, 25, 320}},
        {"10 points from the left edge: 6 inside, the arrow at the mouse",
         {10, 890},
         {primary},
         MousePlacement{6, 25, 4}},
        {"icon near the right corner", {1430, 890}, {primary}, MousePlacement{794, 25, 636}},
        {"edges count as inside", {1440, 900}, {primary}, MousePlacement{794, 25, 646}},
        // y: 900 - (0 + 476) + 1, the visible frame's top in the primary's top-left terms.
        {"a screen narrower than the panel: its left bound",
         {1700, 450},
         {primary, narrow},
         MousePlacement{1446, 425, 254}},
        {"no screen under the mouse", {-5, 100}, {primary}, std::nullopt},
        {"no screens at all", {5, 5}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = place_under_mouse(c.mouse, c.screens);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (!got) continue;
        EXPECT_DOUBLE_EQ(got->x, c.want->x) << c.name;
        EXPECT_DOUBLE_EQ(got->y, c.want->y) << c.name;
        EXPECT_DOUBLE_EQ(got->arrow, c.want->arrow) << c.name;
    }
}

TEST(PanelPlacement, ByTheIconsRectangle)
{
    // 1440 x 900 points at scale 2; the work area leaves out the 24-point bar.
    const Monitor retina{Rect{0, 0, 2880, 1800}, Rect{0, 48, 2880, 1752}, 2};
    const Monitor plain{Rect{2880, 0, 1000, 800}, Rect{2880, 0, 1000, 800}, 1};
    struct Case {
        const char* name;
        std::optional<Rect> rect;
        std::vector<Monitor> monitors;
        std::optional<Monitor> primary;
        std::optional<Point> want;
    };
    const Case cases[] = {
        {"below the icon, centred on it", Rect{1400, 0, 48, 48}, {retina}, retina, Point{784, 60}},
        {"kept 6 x scale inside the right edge",
         Rect{2820, 0, 48, 48},
         {retina},
         retina,
         Point{1588, 60}},
        {"kept inside the left edge", Rect{0, 0, 48, 48}, {retina}, retina, Point{12, 60}},
        {"no rectangle: top right of the work area",
         std::nullopt,
         {retina},
         retina,
         Point{2880 - 1280 - 24, 60}},
        {"an icon so low that the panel does not fit below opens above it",
         Rect{1400, 1500, 48, 48},
         {retina},
         retina,
         Point{784, 1500 - 920 - 12}},
        {"the monitor that holds the icon, with its own scale",
         Rect{3300, 0, 20, 20},
         {retina, plain},
         retina,
         Point{2990, 26}},
        {"an icon on no monitor: the primary one",
         Rect{9000, 0, 20, 20},
         {retina},
         retina,
         Point{1588, 60}},
        {"no monitor at all", Rect{0, 0, 20, 20}, {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = place_by_rect(c.rect, c.monitors, c.primary);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(*got, *c.want) << c.name;
        }
    }
}

}  // namespace
}  // namespace tamsel::shell
