#pragma once

// What the user is looking at: the supported browsers and their address scripts,
// the system processes that never count as a drift, and the browser's address.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/front_app.hpp"

namespace tamsel::shell {

enum class AddressScript { FrontDocument, ActiveTab };

struct Browser {
    std::string_view bundle_id;
    std::string_view name;
    AddressScript script;
};

// In this order: the permission probes ask them in it.
inline constexpr std::array<Browser, 5> BROWSERS{{
    {"com.apple.Safari", "Safari", AddressScript::FrontDocument},
    {"com.google.Chrome", "Google Chrome", AddressScript::ActiveTab},
    {"company.thebrowser.Browser", "Arc", AddressScript::ActiveTab},
    {"com.microsoft.edgemac", "Microsoft Edge", AddressScript::ActiveTab},
    {"com.brave.Browser", "Brave Browser", AddressScript::ActiveTab},
}};

inline constexpr std::string_view OWN_BUNDLE_ID = "com.tamsel.desktop";

inline constexpr auto FRONT_APP_WAIT = std::chrono::milliseconds(800);
inline constexpr auto ADDRESS_SCRIPT_TIMEOUT = std::chrono::milliseconds(1500);

// The browser the front app is, by bundle id; none for any other app.
const Browser* browser_of(const platform::FrontApp& app);

// The script that asks the browser for the address it shows.
std::string address_script(const Browser& browser);

// One of the system processes and shells that never count as a drift (compared
// whole, ignoring ASCII case).
bool is_ignored_app_name(std::string_view name);

// The host the front browser shows: its address script's answer, trimmed, unless
// empty or "missing value"; none for an app that is no browser or no answer.
std::optional<std::string> browser_host(platform::ScriptRunner& scripts,
                                        const platform::FrontApp& app);

}  // namespace tamsel::shell
