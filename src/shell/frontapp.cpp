/*
 * Recognises the front application in two ways. A supported browser is found by bundle id in
 * BROWSERS, and the address it shows is asked for by an AppleScript and reduced to its host. A
 * desktop process is matched by name against a fixed list, so it never counts as a drift.
 * browser_host chains the browser steps: browser_of picks the entry, address_script builds the
 * text, the ScriptRunner runs it, and the answer is trimmed and filtered before the host is taken.
 */
#include "shell/frontapp.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/text_case.hpp"
#include "shell/on_task.hpp"

namespace tamsel::shell {

namespace {

// The desktop itself on each system: its shell, desktop, panels, docks,
// notifications and screen lock. On Linux desktops both the window class and
// the process name are given.
constexpr std::array<std::string_view, 57> IGNORED_APP_NAMES{
    "loginwindow",
    "ScreenSaverEngine",
    "Dock",
    "SystemUIServer",
    "Control Center",
    "Notification Center",
    "Spotlight",
    "Finder",
    "System Settings",
    "System Preferences",
    "Tamsel",
    "tamsel-desktop",
    "explorer",
    "SearchHost",
    "ShellExperienceHost",
    "StartMenuExperienceHost",
    "LockApp",
    // GNOME
    "gnome-shell",
    "gnome-screensaver",
    "gnome-flashback",
    "Ding",
    "gsd-media-keys",
    // KDE Plasma
    "plasmashell",
    "krunner",
    "kscreenlocker_greet",
    "ksmserver",
    "ksplashqml",
    "kwin_x11",
    "kwin_wayland",
    "latte-dock",
    "lattedock",
    // Xfce
    "xfdesktop",
    "xfce4-panel",
    "wrapper-2.0",
    "xfce4-notifyd",
    "xfce4-screensaver",
    "xfce4-screensaver-dialog",
    "xfwm4",
    // Cinnamon
    "cinnamon",
    "cinnamon-screensaver",
    "nemo-desktop",
    "muffin",
    // MATE
    "mate-panel",
    "mate-screensaver",
    "mate-notification-daemon",
    "marco",
    // LXQt
    "lxqt-panel",
    "lxqt-runner",
    "lxqt-notificationd",
    "pcmanfm-qt",
    // Docks, panels, notifications and screen locks of any desktop
    "plank",
    "cairo-dock",
    "tint2",
    "dunst",
    "xscreensaver",
    "light-locker",
    "i3lock",
};

// Compares byte by byte, folding only A-Z to lower case, so non-ASCII letters that differ only in
// case stay unequal.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    // 32 is the ASCII distance from 'A' to 'a': 'D' (68) becomes 'd' (100).
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    // The length test comes first, so std::equal never reads past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace

// The bundle id must match exactly, case included; an app with no bundle id is never a browser.
const Browser* browser_of(const platform::FrontApp& app)
{
    if (!app.bundle_id) return nullptr;
    // Returns a pointer into the static BROWSERS array, so it stays valid for the whole run; the
    // first match wins.
    for (const auto& browser : BROWSERS)
        if (browser.bundle_id == *app.bundle_id) return &browser;
    return nullptr;
}

std::string address_script(const Browser& browser)
{
    // Both scripts first check that a window exists, so a browser with no window answers no URL.
    if (browser.script == AddressScript::FrontDocument)
        return fmt::format(
            "tell application \"{}\" to if (count of windows) > 0 then return URL of front "
            "document",
            browser.name);
    return fmt::format(
        "tell application \"{}\" to if (count of windows) > 0 then return URL of active tab of "
        "front window",
        browser.name);
}

// A linear scan over the 57 names, each compared whole: "finder" matches "Finder", but "Finder
// Helper" does not.
bool is_ignored_app_name(std::string_view name)
{
    return std::any_of(
        IGNORED_APP_NAMES.begin(), IGNORED_APP_NAMES.end(),
        [&](std::string_view ignored) { return equal_ignoring_ascii_case(name, ignored); });
}

std::optional<std::string> browser_host(platform::ScriptRunner& scripts,
                                        const platform::FrontApp& app)
{
    const Browser* browser = browser_of(app);
    if (browser == nullptr) return std::nullopt;
    // A failed run of the script gives no host.
    auto answer = scripts.run_script(address_script(*browser), ADDRESS_SCRIPT_TIMEOUT);
    if (!answer) return std::nullopt;
    std::string_view address = trim_space(*answer);
    // "missing value" is AppleScript's text for no value, so it counts the same as an empty
    // answer.
    if (address.empty() || address == "missing value") return std::nullopt;
    return url_host(address);
}

}  // namespace tamsel::shell
