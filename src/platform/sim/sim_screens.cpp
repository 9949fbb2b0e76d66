/*
 * Builds the one simulated screen in two forms: Screen in points with the menu bar cut from its
 * visible frame, and Monitor in pixels at scale 2, its work area offset 48 pixels in y and 48
 * shorter. Only the mouse changes, under the mutex.
 */
#include "platform/sim/sim_screens.hpp"

namespace tamsel::platform::sim {

namespace {

Screen primary_screen()
{
    Screen s;
    s.frame = Rect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    s.visible_frame = Rect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT - MENU_BAR_HEIGHT};
    s.scale = SCREEN_SCALE;
    return s;
}

Monitor primary()
{
    Monitor m;
    m.scale = SCREEN_SCALE;
    m.area = Rect{0, 0, SCREEN_WIDTH * SCREEN_SCALE, SCREEN_HEIGHT * SCREEN_SCALE};
    m.work_area = Rect{0, MENU_BAR_HEIGHT * SCREEN_SCALE, SCREEN_WIDTH * SCREEN_SCALE,
                       (SCREEN_HEIGHT - MENU_BAR_HEIGHT) * SCREEN_SCALE};
    return m;
}

}  // namespace

std::vector<Screen> SimScreens::screens()
{
    return {primary_screen()};
}

Point SimScreens::mouse_location()
{
    std::lock_guard lock(mutex_);
    return mouse_;
}

std::vector<Monitor> SimScreens::monitors()
{
    return {primary()};
}

std::optional<Monitor> SimScreens::primary_monitor()
{
    return primary();
}

void SimScreens::set_mouse_top_left(Point p)
{
    std::lock_guard lock(mutex_);
    // Flips y to the bottom-left origin: p.y = 100 is stored as 900 - 100 = 800.
    mouse_ = Point{p.x, SCREEN_HEIGHT - p.y};
}

}  // namespace tamsel::platform::sim
