#pragma once

// Setup: runs once on the main thread when the event loop starts, and creates
// everything the user sees and every long-lived thread, in this order: the tray
// icon and its menu, the windows panel, banner and marquee (and onboarding while
// onboarding is not done), the global shortcuts, the nudges thread, the link
// listener, launch at login, the watch on the hosts file, the server-time check,
// the hosts worker and the engine.

#include <functional>

#include "base/result.hpp"
#include "platform/tray_icon.hpp"
#include "shell/shell.hpp"
#include "shell/threads.hpp"

namespace tamsel::shell {

// Steps that other parts of the shell provide, run in this order after the
// windows and before launch at login; empty ones are skipped.
struct LaterSteps {
    // The global shortcuts (failures are logged there).
    std::function<void()> register_shortcuts;
    // The nudges thread; a failure stops the start ("spawn nudge thread").
    std::function<Result<void>()> start_nudges;
    // The listener for tamsel:// links.
    std::function<void()> listen_for_links;
};

// The tray icon as setup makes it (its id, image, tooltip and menu), without
// its handlers: what a desktop that can show the icon before the program is
// built shows. Fails when the image cannot be drawn.
[[nodiscard]] Result<platform::TrayOptions> main_tray_look();

// The tray, the windows, the steps of `later` and launch at login, in this order.
// Fails when the tray icon, panel, banner or marquee cannot be created, the
// marquee cannot let the mouse through, or the nudges thread cannot be started.
[[nodiscard]] Result<void> setup_desktop(Shell& shell, const LaterSteps& later);

// The whole setup: `setup_desktop`, then the watch on the hosts file, the
// server-time check, the hosts worker and the engine. Fails as `setup_desktop`
// does, or when a thread cannot be started.
[[nodiscard]] Result<void> setup(Shell& shell, RunningThreads& threads,
                                 const ThreadContext& thread_context, const LaterSteps& later);

// The last step: enables launch at login unless it is on already; a failure to enable is
// logged as "couldn't enable launch at login: {}".
void ensure_launch_at_login(platform::LaunchAtLogin& launch_at_login);

}  // namespace tamsel::shell
