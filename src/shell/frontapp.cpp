#include "shell/frontapp.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/text_case.hpp"
#include "shell/on_task.hpp"

namespace tamsel::shell {

namespace {

constexpr std::array<std::string_view, 17> IGNORED_APP_NAMES{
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
};

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace

const Browser* browser_of(const platform::FrontApp& app)
{
    if (!app.bundle_id) return nullptr;
    for (const auto& browser : BROWSERS)
        if (browser.bundle_id == *app.bundle_id) return &browser;
    return nullptr;
}

std::string address_script(const Browser& browser)
{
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
    auto answer = scripts.run_script(address_script(*browser), ADDRESS_SCRIPT_TIMEOUT);
    if (!answer) return std::nullopt;
    std::string_view address = trim_space(*answer);
    if (address.empty() || address == "missing value") return std::nullopt;
    return url_host(address);
}

}  // namespace tamsel::shell
