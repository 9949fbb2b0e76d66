#pragma once

// The framework's own page-callable commands ("plugin:window|set_size") as the
// page bridge answers them: checked against the permission table first
// ("Command {} not allowed by ACL"), then the window commands the pages use are
// run on the window port. Allowed commands this desktop does not provide answer
// "Command {} not found", as unknown names do.

#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "platform/windows.hpp"

namespace tamsel::app {

// The answer as the page receives it: the reply as JSON text, or the error text
// exactly as it reaches the page (the framework's texts carry no code).
struct FrameworkAnswer {
    bool ok = false;
    std::string text;
};

// Requires: `name` is a framework command (`is_framework_command`).
FrameworkAnswer run_framework_command(platform::Windows& windows, std::string_view name,
                                      const json::Value& args, std::string_view window);

}  // namespace tamsel::app
