/*
 * Builds the WindowOptions for the program's four windows and applies the overlays' native
 * settings after creation. The panel and the onboarding window are specified directly, while the
 * banner and the marquee share overlay_spec and differ only in label, page, title and size.
 * pin_overlay_window runs on an existing window and stops at the first setting that fails.
 */
#include "shell/window_table.hpp"

namespace tamsel::shell {

platform::WindowOptions panel_window_spec()
{
    platform::WindowOptions options;
    options.label = "panel";
    options.page = "panel.html";
    options.title = "Tamsel";
    options.width = 640;
    options.height = 460;
    options.shadow = false;
    // The panel floats above other windows, stays off the taskbar and has no shadow.
    options.always_on_top = true;
    options.skip_taskbar = true;
    return options;
}

namespace {

platform::WindowOptions overlay_spec(const char* label, const char* page, const char* title,
                                  double width, double height)
{
    platform::WindowOptions options;
    options.label = label;
    options.page = page;
    options.title = title;
    options.width = width;
    options.height = height;
    options.shadow = false;
    options.always_on_top = true;
    options.visible_on_all_workspaces = true;
    options.skip_taskbar = true;
    // Showing an overlay does not take focus from the window in use.
    options.focus_on_show = false;
    return options;
}

}  // namespace

platform::WindowOptions banner_window_spec()
{
    return overlay_spec("banner", "banner.html", "Tamsel nudge", 560, 220);
}

platform::WindowOptions marquee_window_spec()
{
    return overlay_spec("marquee", "marquee.html", "Tamsel read with me", 1200, 120);
}

platform::WindowOptions onboarding_window_spec()
{
    platform::WindowOptions options;
    options.label = "onboarding";
    options.page = "onboarding.html";
    options.title = "Welcome to Tamsel";
    options.width = 600;
    options.height = 600;
    // The onboarding window is the only one given a shadow; fields not set here keep
    // WindowOptions' defaults.
    options.shadow = true;
    return options;
}

void pin_overlay_window(platform::Windows& windows, std::string_view label)
{
    // Each fails only when the native window is missing, and then all would.
    if (!windows.set_collection_behavior(label, OVERLAY_COLLECTION_BEHAVIOR)) return;
    // After a failed step the remaining settings are skipped.
    if (!windows.set_level(label, OVERLAY_LEVEL)) return;
    (void)windows.set_has_shadow(label, false);  // as above
}

}  // namespace tamsel::shell
