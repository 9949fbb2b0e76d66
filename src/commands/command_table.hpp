#pragma once

// The page commands built so far, by name, in the order of the dispatcher's table.

#include <span>
#include <string_view>

#include "commands/command.hpp"

namespace tamsel::commands {

struct CommandEntry {
    std::string_view name;
    CommandFn run;
};

std::span<const CommandEntry> command_table();

}  // namespace tamsel::commands
