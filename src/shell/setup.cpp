/*
 * Builds the desktop on the Shell in a fixed order: tray, panel, banner and marquee, onboarding,
 * the caller's later steps, launch at login, then the hosts threads. Tray callbacks and window
 * handlers capture the Shell by reference, so it must outlive the tray and every window created
 * here. A failure in a required piece returns at once and leaves the later pieces uncreated, while
 * onboarding, shortcuts and launch at login only log their failures.
 */
#include "shell/setup.hpp"

#include "base/log.hpp"
#include "shell/panel.hpp"
#include "shell/tray.hpp"
#include "shell/tray_image.hpp"
#include "shell/window_table.hpp"

namespace tamsel::shell {

namespace {

Result<void> create_tray(Shell& shell)
{
    auto look = main_tray_look();
    if (!look) return fail(look.error());
    platform::TrayOptions options = std::move(*look);
    // The menu callback receives the id of the chosen entry, such as "open" or "quit".
    options.on_menu = [&shell](const std::string& id) { on_tray_menu_event(shell, id); };
    options.on_click = [&shell](const platform::TrayClick& click) {
        on_tray_icon_event(shell, click);
    };
    return shell.ports.tray.create(std::move(options));
}

Result<void> create_panel(Shell& shell)
{
    platform::Windows& windows = shell.ports.windows;
    if (auto created = windows.create(panel_window_spec()); !created) return created;
    // Without the native window the panel still works, only less like a menu.
    if (windows.set_collection_behavior(PANEL, PANEL_COLLECTION_BEHAVIOR))
        (void)windows.set_level(PANEL, PANEL_LEVEL);  // fails only as the call above would
    return windows.set_event_handler(
        PANEL, [&shell](platform::WindowEvent event) { on_panel_window_event(shell, event); });
}

Result<void> create_overlays(Shell& shell)
{
    platform::Windows& windows = shell.ports.windows;
    if (auto created = windows.create(banner_window_spec()); !created) return created;
    pin_overlay_window(windows, "banner");
    if (auto created = windows.create(marquee_window_spec()); !created) return created;
    // Letting the mouse through is required: if it cannot be set, setup fails before the marquee
    // is pinned.
    if (auto through = windows.set_ignore_cursor_events("marquee", true); !through) return through;
    pin_overlay_window(windows, "marquee");
    return {};
}

void show_onboarding(platform::Windows& windows)
{
    (void)windows.center("onboarding");  // failures are ignored: the window still works
    (void)windows.show("onboarding");
    (void)windows.set_focus("onboarding");
}

void create_onboarding(Shell& shell)
{
    // A finished onboarding creates and shows nothing; the lock guard lives only for this
    // statement.
    if (shell.app.lock_data()->onboarding_done) return;
    platform::Windows& windows = shell.ports.windows;
    // An onboarding window that already exists is centred, shown and focused again instead of
    // being created twice.
    if (windows.exists("onboarding")) {
        show_onboarding(windows);
        return;
    }
    // Failing to create onboarding is only logged, and setup goes on without it.
    if (auto created = windows.create(onboarding_window_spec()); !created) {
        log::error(log::TARGET_WINDOW, "could not create onboarding window: {}",
                   created.error().text());
        return;
    }
    (void)windows.set_collection_behavior("onboarding", ONBOARDING_COLLECTION_BEHAVIOR);
    if (auto vibrancy = windows.apply_vibrancy("onboarding", ONBOARDING_CORNER_RADIUS); !vibrancy)
        log::warn(log::TARGET_WINDOW, "vibrancy unavailable: {}", vibrancy.error().text());
    show_onboarding(windows);
}

}  // namespace

Result<platform::TrayOptions> main_tray_look()
{
    platform::TrayOptions options;
    options.id = MAIN_TRAY;
    auto icon = tray_icon_image();
    if (!icon) return fail(icon.error());
    options.icon = std::move(*icon);
    options.icon_is_template = true;
    options.tooltip = "Tamsel";
    // The entry with neither id nor label separates the open and quit entries.
    options.menu = {{"open", "Open Tamsel"}, {std::nullopt, std::nullopt}, {"quit", "Quit Tamsel"}};
    // Left clicks go to on_click instead of opening the menu.
    options.menu_on_left_click = false;
    return options;
}

void ensure_launch_at_login(platform::LaunchAtLogin& launch_at_login)
{
    auto enabled = launch_at_login.is_enabled();
    // A failed is_enabled query counts as off, so enabling is still tried.
    if (enabled && *enabled) return;
    if (auto done = launch_at_login.enable(); !done)
        log::warn(log::TARGET_LIB, "couldn't enable launch at login: {}", done.error().text());
}

Result<void> setup_desktop(Shell& shell, const LaterSteps& later)
{
    // Set before the tray and any window are created.
    shell.ports.windows.set_accessory_activation_policy();
    if (auto tray = create_tray(shell); !tray) return tray;
    if (auto panel = create_panel(shell); !panel) return panel;
    if (auto overlays = create_overlays(shell); !overlays) return overlays;
    create_onboarding(shell);
    if (later.register_shortcuts) later.register_shortcuts();
    if (later.start_nudges) {
        // Steps already done, such as the windows and the shortcuts, stay in place when the nudges
        // thread fails.
        if (auto nudges = later.start_nudges(); !nudges)
            return fail("spawn nudge thread", nudges.error().text());
    }
    if (later.listen_for_links) later.listen_for_links();
    ensure_launch_at_login(shell.ports.launch_at_login);
    return {};
}

Result<void> setup(Shell& shell, RunningThreads& threads, const ThreadContext& thread_context,
                   const LaterSteps& later)
{
    if (auto desktop = setup_desktop(shell, later); !desktop) return desktop;
    // The hosts-file watch reports no result, so only the thread start can fail here.
    threads.watch_hosts_file(thread_context);
    return threads.start_hosts_and_engine(thread_context);
}

}  // namespace tamsel::shell
