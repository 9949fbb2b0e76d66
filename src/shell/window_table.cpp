#include "shell/window_table.hpp"

namespace tamsel::shell {

platform::WindowSpec panel_window_spec()
{
    platform::WindowSpec spec;
    spec.label = "panel";
    spec.page = "panel.html";
    spec.title = "Tamsel";
    spec.width = 640;
    spec.height = 460;
    spec.shadow = false;
    spec.always_on_top = true;
    return spec;
}

namespace {

platform::WindowSpec overlay_spec(const char* label, const char* page, const char* title,
                                  double width, double height)
{
    platform::WindowSpec spec;
    spec.label = label;
    spec.page = page;
    spec.title = title;
    spec.width = width;
    spec.height = height;
    spec.shadow = false;
    spec.always_on_top = true;
    spec.visible_on_all_workspaces = true;
    spec.focus_on_show = false;
    return spec;
}

}  // namespace

platform::WindowSpec banner_window_spec()
{
    return overlay_spec("banner", "banner.html", "Tamsel nudge", 560, 220);
}

platform::WindowSpec marquee_window_spec()
{
    return overlay_spec("marquee", "marquee.html", "Tamsel read with me", 1200, 120);
}

platform::WindowSpec onboarding_window_spec()
{
    platform::WindowSpec spec;
    spec.label = "onboarding";
    spec.page = "onboarding.html";
    spec.title = "Welcome to Tamsel";
    spec.width = 600;
    spec.height = 600;
    spec.shadow = true;
    return spec;
}

void pin_overlay_window(platform::Windows& windows, std::string_view label)
{
    // Each fails only when the native window is missing, and then all would.
    if (!windows.set_collection_behavior(label, OVERLAY_COLLECTION_BEHAVIOR)) return;
    if (!windows.set_level(label, OVERLAY_LEVEL)) return;
    (void)windows.set_has_shadow(label, false);  // as above
}

}  // namespace tamsel::shell
