/*
 * Handles the tray icon's menu and clicks and runs its attention flash. flash_tray and
 * tray_flash_step share shell.state.flash_until: flash_tray pushes the deadline later and starts
 * one loop when none is set, and a step that finds the deadline passed clears it, which is how the
 * next flash_tray knows no loop is running. The click handler reads the panel's hidden_at so that
 * the click which hid the panel does not reopen it.
 */
#include "shell/tray.hpp"

#include <chrono>

#include "base/log.hpp"
#include "commands/block_running.hpp"
#include "shell/panel.hpp"
#include "shell/tray_image.hpp"

namespace tamsel::shell {

namespace {

using namespace std::chrono_literals;

// A panel hidden by a focus loss this recently stays hidden on a click.
constexpr auto REOPEN_GRACE = 300ms;
// Each frame is shown this long, so a full blank-and-normal cycle lasts twice as long.
constexpr auto FLASH_STEP = 550ms;

void tray_flash_loop(Shell& shell)
{
    // Frames alternate, starting with the blank one.
    for (bool blank = true;; blank = !blank) {
        if (tray_flash_step(shell, blank)) return;
        // When the sleep reports false, the loop ends at once.
        if (!shell.helpers.sleep_for(FLASH_STEP)) return;
    }
}

}  // namespace

bool main_tray(Shell& shell)
{
    return shell.ports.tray.exists(MAIN_TRAY);
}

void on_tray_menu_event(Shell& shell, const std::string& item_id)
{
    if (item_id == "open") {
        place_panel(shell, std::nullopt);
    } else if (item_id == "quit") {
        if (commands::is_block_running(shell.app))
            navigate_panel(shell, "blocked");
        else
            shell.exit(0);
    }
}

void on_tray_icon_event(Shell& shell, const platform::TrayClick& click)
{
    if (click.button != platform::MouseButton::Left || click.state != platform::ButtonState::Up)
        return;
    platform::Windows& windows = shell.ports.windows;
    // Without a panel window the click does nothing.
    if (!windows.exists(PANEL)) return;
    const auto hidden_at = shell.state.panel.lock()->hidden_at;
    auto visible = windows.is_visible(PANEL);
    // A visibility that cannot be read counts as hidden, so the click falls through to the reopen
    // check.
    if (visible && *visible) {
        hide_panel_window(shell);
        return;
    }
    // By the millisecond count: 299.9 ms counts as 299.
    const bool hidden_long_ago =
        !hidden_at || std::chrono::duration_cast<std::chrono::milliseconds>(
                          shell.ports.clock.monotonic_now() - *hidden_at) >= REOPEN_GRACE;
    // Example: hidden 120 ms ago, the panel stays hidden; hidden 350 ms ago or never, it is placed
    // at the icon's rectangle.
    if (hidden_long_ago) place_panel(shell, click.icon_rect);
}

void flash_tray(Shell& shell, unsigned seconds)
{
    bool running = false;
    {
        auto flash_until = shell.state.flash_until.lock();
        const auto wanted = shell.ports.clock.monotonic_now() + std::chrono::seconds(seconds);
        running = flash_until->has_value();
        // The deadline only moves later. Example: a flash running until now+5 s and a new request
        // for 3 s keeps now+5 s.
        if (!running || **flash_until <= wanted) *flash_until = wanted;
    }
    // A running loop picks up the new deadline on its next step.
    if (running) return;
    auto started = shell.helpers.spawn([&shell] { tray_flash_loop(shell); });
    if (!started) {
        // No loop will empty it, so the next flash must be able to start one.
        shell.state.flash_until.lock()->reset();
        log::warn(log::TARGET_SHELL, "could not start the tray flash: {}", started.error().text());
    }
}

bool tray_flash_step(Shell& shell, bool blank)
{
    bool done = false;
    {
        auto flash_until = shell.state.flash_until.lock();
        if (flash_until->has_value() && shell.ports.clock.monotonic_now() < **flash_until) {
            done = false;
        } else {
            // Clearing under the lock means a flash_tray arriving after this step starts a new
            // loop.
            flash_until->reset();
            done = true;
        }
    }
    platform::TrayIcon& tray = shell.ports.tray;
    if (!main_tray(shell)) return true;
    // A blank frame only turns attention on; every other frame turns it off and restores the
    // normal icon.
    if (!done && blank) {
        (void)tray.set_attention(true);  // failures are ignored
        return false;
    }
    (void)tray.set_attention(false);  // failures are ignored
    auto icon = tray_icon_image();
    if (!icon) return done;
    (void)tray.set_icon(*icon);  // failures are ignored
    (void)tray.set_icon_as_template(true);
    return done;
}

void ShellTrayTitle::set_tray_title(const std::string& title)
{
    if (!main_tray(shell_)) return;
    (void)shell_.ports.tray.set_title(title);  // a failure only loses this title
}

void ShellTrayTitle::flash_tray(int seconds)
{
    // Zero or negative seconds become 0, so the deadline is already due and a newly started loop
    // ends at its first step.
    shell::flash_tray(shell_, seconds > 0 ? static_cast<unsigned>(seconds) : 0);
}

}  // namespace tamsel::shell
