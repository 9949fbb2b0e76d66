#pragma once

// The framework's own page-callable commands ("plugin:window|set_size") once the
// dispatcher has checked them against the permission table: the window commands
// the pages use run on the window port. Allowed commands this desktop does not
// provide answer "Command {} not found", as unknown names do.

#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "commands/command.hpp"
#include "platform/windows.hpp"

namespace tamsel::app {

// The reply as JSON text, or an error whose message is the text exactly as it
// reaches the page (the framework's texts carry no code).
// Requires: `name` is a framework command (`is_framework_command`) that `window`
// may call.
commands::Reply run_window_command(platform::Windows& windows, std::string_view name,
                                   const json::Value& args, std::string_view window);

}  // namespace tamsel::app
