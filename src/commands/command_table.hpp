#pragma once

// The one table of page commands: every name the pages may call, in the order
// the dispatcher compares them, with how each runs and, once it is built, its
// function. To add a command, put its function into its row in command_table.cpp.
//
// Rows without a function here are answered "Command {} not found" until one
// exists; the window, nudge and permission commands are given theirs by the app
// layer, which knows the shell (see app/dispatcher.hpp), so this module need not.

#include <span>
#include <string_view>

#include "commands/command.hpp"

namespace tamsel::commands {

// Commands on the state, the account, the sync and the permissions run as tasks
// on the runtime; the window and nudge commands run on the calling thread.
enum class Runs { Task, Inline };

struct CommandEntry {
    std::string_view name;
    Runs runs;
    CommandFn run;  // null: not built in this module
};

// All 45 rows, in the dispatcher's order.
std::span<const CommandEntry> command_table();

}  // namespace tamsel::commands
