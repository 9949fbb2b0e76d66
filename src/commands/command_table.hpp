#pragma once

// The one table of page commands: every name the pages may call, in the order
// the dispatcher compares them, with how each runs and, once it is built, its
// function. To add a command, put its function into its row in command_table.cpp.
//
// Rows without a function here are the shell's (window, nudge and permission
// commands): the program hands their functions to the dispatcher as it is built,
// and a row left without one stops the build of the program (see
// app/dispatcher.hpp), so no page ever meets a row without a function.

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
    CommandFn run;  // null: added by the program (commands::AddedCommand)
};

// All 45 rows, in the dispatcher's order.
std::span<const CommandEntry> command_table();

}  // namespace tamsel::commands
