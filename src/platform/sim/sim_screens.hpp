#pragma once

// The simulated screen: one primary screen of 1440 x 900 points at scale 2 with a
// menu bar of 24 points, and a mouse that the control API moves.

#include <mutex>

#include "platform/screens.hpp"

namespace tamsel::platform::sim {

inline constexpr double SCREEN_WIDTH = 1440;
inline constexpr double SCREEN_HEIGHT = 900;
inline constexpr double SCREEN_SCALE = 2;
inline constexpr double MENU_BAR_HEIGHT = 24;

class SimScreens final : public Screens {
public:
    std::vector<Screen> screens() override;
    Point mouse_location() override;
    std::vector<Monitor> monitors() override;
    std::optional<Monitor> primary_monitor() override;

    // In points, top-left origin of the primary screen (as the control API and
    // window positions use); stored in the screens' bottom-left origin.
    void set_mouse_top_left(Point p);

private:
    std::mutex mutex_;
    // Bottom-left origin. Starts at the screen's centre.
    Point mouse_{SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2};  // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
