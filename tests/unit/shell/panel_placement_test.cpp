/*
 * Checks the two panel placement functions against tables of cases. `place_under_mouse` takes a
 * mouse point and screens in the primary screen's bottom-left coordinates; it gives a top-left
 * position, an optional arrow offset and whether the panel hangs from its bottom edge.
 * `place_by_rect` takes the tray icon's rectangle and monitors in pixels; when the icon is on no
 * monitor it uses the primary. Each case checks presence first, then every field.
 */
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
    // The visible frame keeps the origin but drops 24 from the height, which in bottom-left
    // coordinates takes the menu bar off the top; the scale is 2.
    return Screen{Rect{x, y, w, h}, Rect{x, y, w, h - 24}, 2};
}

TEST(PanelPlacement, UnderTheMouse)
{
    const Screen primary = screen(0, 0, 1440, 900);
    // 600 is less than a 640-point panel plus 6 on each side, so the panel is clamped to the
    // screen's left bound.
    const Screen narrow = screen(1440, 0, 600, 500);  // narrower than 652
    // Trays of 30 or 40 points along the other edges.
    const Screen bottom_bar{Rect{0, 0, 1440, 900}, Rect{0, 30, 1440, 870}, 1};
    const Screen left_bar{Rect{0, 0, 1440, 900}, Rect{40, 0, 1400, 900}, 1};
    const Screen right_bar{Rect{0, 0, 1440, 900}, Rect{0, 0, 1400, 900}, 1};
    // Visible frame equals the frame: no edge is reserved, so the edge nearest the mouse is used.
    const Screen screen_without_bar{Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 900}, 1};
    struct Case {
        const char* name;
        Point mouse;
        std::vector<Screen> screens;
        // Empty when no screen contains the mouse.
        std::optional<MousePlacement> want;
    };
    // Worked numbers: 380 = 700 - 320 (half of 640); the arrow is mouse x minus panel x; y 25 =
    // 900 - 876 + 1. The panel is clamped to 6 from the left and to 1440 - 6 - 640 = 794 from the
    // right. The arrow appears only for offsets from 28 (34 - 6) to 612 (1406 - 794). Left-tray x
    // 41 = 40 + 1; right-tray x 759 = 1400 - 640 - 1; bottom-tray y 869 = 900 - 30 - 1.
    const Case cases[] = {
        {"centred under the mouse", {700, 890}, {primary}, MousePlacement{380, 25, 320}},
        // Near a corner the panel keeps 6 inside the edge and the arrow keeps
        // clear of the panel's rounded corner: it is drawn only where it
        // reaches the mouse.
        {"10 points from the left edge: 6 inside, no arrow", {10, 890}, {primary},
         MousePlacement{6, 25, std::nullopt}},
        {"the arrow's least reach from the left", {34, 890}, {primary}, MousePlacement{6, 25, 28}},
        {"a point short of it", {33, 890}, {primary}, MousePlacement{6, 25, std::nullopt}},
        {"the arrow's least reach from the right", {1406, 890}, {primary}, MousePlacement{794, 25, 612}},
        {"a point past it", {1407, 890}, {primary}, MousePlacement{794, 25, std::nullopt}},
        {"icon near the right corner", {1430, 890}, {primary}, MousePlacement{794, 25, std::nullopt}},
        {"edges count as inside", {1440, 900}, {primary}, MousePlacement{794, 25, std::nullopt}},
        // y: 900 - (0 + 476) + 1, the visible frame's top in the primary's top-left terms.
        {"a screen narrower than the panel: its left bound",
         {1700, 450},
         {primary, narrow},
         MousePlacement{1446, 425, 254}},
        {"a tray at the bottom: above it, hanging from its bottom edge, no arrow",
         {700, 15},
         {bottom_bar},
         MousePlacement{380, 900 - 30 - 1, std::nullopt, true}},
        {"a tray at the bottom, its icon in the right corner", {1435, 3}, {bottom_bar},
         MousePlacement{794, 869, std::nullopt, true}},
        {"a tray at the bottom, its icon in the left corner, nearer the left edge",
         {13, 16},
         {bottom_bar},
         MousePlacement{6, 869, std::nullopt, true}},
        {"no room reserved: the edge nearest to the mouse",
         {700, 4},
         {screen_without_bar},
         MousePlacement{380, 899, std::nullopt, true}},
        {"a tray on the left: to its right, level with the mouse",
         {20, 450},
         {left_bar},
         MousePlacement{41, 220, std::nullopt, false}},
        {"a tray on the right, the mouse low: to its left, hanging from the bottom edge",
         {1420, 100},
         {right_bar},
         MousePlacement{759, 894, std::nullopt, true}},
        {"a tray on the left, the mouse at the very bottom", {20, 0}, {left_bar},
         MousePlacement{41, 894, std::nullopt, true}},
        {"a tray on the left, the mouse just high enough to centre the panel", {20, 240},
         {left_bar}, MousePlacement{41, 430, std::nullopt, false}},
        {"a tray on the right, the mouse high", {1430, 880}, {right_bar},
         MousePlacement{759, 6, std::nullopt, false}},
        {"no screen under the mouse", {-5, 100}, {primary}, std::nullopt},
        {"no screens at all", {5, 5}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = place_under_mouse(c.mouse, c.screens);
        // ASSERT stops this case on a presence mismatch before `want` is dereferenced below.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (!got) continue;
        // EXPECT_DOUBLE_EQ allows a few units of floating-point rounding.
        EXPECT_DOUBLE_EQ(got->x, c.want->x) << c.name;
        EXPECT_DOUBLE_EQ(got->y, c.want->y) << c.name;
        EXPECT_EQ(got->arrow, c.want->arrow) << c.name;
        EXPECT_EQ(got->from_bottom, c.want->from_bottom) << c.name;
    }
}

TEST(PanelPlacement, ByTheIconsRectangle)
{
    // 1440 x 900 points at scale 2; the work area leaves out the 24-point bar.
    const Monitor retina{Rect{0, 0, 2880, 1800}, Rect{0, 48, 2880, 1752}, 2};
    // Sits to the right of `retina` at scale 1, with nothing reserved.
    const Monitor plain{Rect{2880, 0, 1000, 800}, Rect{2880, 0, 1000, 800}, 1};
    struct Case {
        const char* name;
        std::optional<Rect> rect;
        std::vector<Monitor> monitors;
        // Used when the icon's rectangle lies on none of `monitors`.
        std::optional<Monitor> primary;
        std::optional<RectPlacement> want;
    };
    // Worked numbers: icon centre 1424 minus half of 1280 pixels gives 784; y 60 = 48 + 12 (6 ×
    // scale below the icon). Right clamp 2880 - 1280 - 12 = 1588; left clamp 12. With no rect, x
    // is 2880 - 1280 - 24. Low icon: 1500 - 12 from the bottom edge. On `plain`, 3310 - 320 = 2990
    // and y = 20 + 6.
    const Case cases[] = {
        {"below the icon, centred on it", Rect{1400, 0, 48, 48}, {retina}, retina, RectPlacement{{784, 60}}},
        {"kept 6 x scale inside the right edge",
         Rect{2820, 0, 48, 48},
         {retina},
         retina,
         RectPlacement{{1588, 60}}},
        {"kept inside the left edge", Rect{0, 0, 48, 48}, {retina}, retina, RectPlacement{{12, 60}}},
        {"no rectangle: top right of the work area",
         std::nullopt,
         {retina},
         retina,
         RectPlacement{{2880 - 1280 - 24, 60}}},
        {"an icon so low that the panel does not fit below opens above it, from its bottom edge",
         Rect{1400, 1500, 48, 48},
         {retina},
         retina,
         RectPlacement{{784, 1500 - 12}, true}},
        {"the monitor that holds the icon, with its own scale",
         Rect{3300, 0, 20, 20},
         {retina, plain},
         retina,
         RectPlacement{{2990, 26}}},
        {"an icon on no monitor: the primary one",
         Rect{9000, 0, 20, 20},
         {retina},
         retina,
         RectPlacement{{1588, 60}}},
        {"no monitor at all", Rect{0, 0, 20, 20}, {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = place_by_rect(c.rect, c.monitors, c.primary);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (got) {
            // Compares the whole placement, including the from-bottom flag.
            EXPECT_EQ(*got, *c.want) << c.name;
        }
    }
}

}  // namespace
}  // namespace tamsel::shell
