#pragma once

// Which of the framework's own page-callable commands ("plugin:window|set_size")
// the pages may call. One capability covers the four windows; nothing is
// denied, and the global shortcuts have no page-callable command. The program's
// own commands have no entries here and are accepted from every window.

#include <span>
#include <string>
#include <string_view>

namespace tamsel::app {

// The windows the capability applies to.
std::span<const std::string_view> permitted_windows();

// Every allowed command key, "family|command", in a fixed order.
std::span<const std::string_view> allowed_command_keys();

// Whether `window` may call the framework command `key`.
bool acl_allows(std::string_view window, std::string_view key);

// Whether a command name is one of the framework's ("plugin:…").
bool is_framework_command(std::string_view name);

// The framework's refusal: "Command {} not allowed by ACL".
std::string not_allowed_by_acl(std::string_view name);

}  // namespace tamsel::app
