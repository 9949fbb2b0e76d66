#pragma once

// The one table of page commands: every name the pages may call, in the order
// the dispatcher compares them, with how each runs and, once it is built, its
// function. To add a command, put its function into its row in command_table.cpp.
//
// Rows without a function here are the shell's (window, nudge and permission
// commands): the program hands their functions to the dispatcher as it is built,
// and a row left without one stops the build of the program (see
// app/dispatcher.hpp), so no page ever meets a row without a function.

#include <functional>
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

// A page command that lives above this module (the shell's window, nudge and
// permission commands), bound to whatever it needs when the program is built.
using BoundCommandFn = std::function<Reply(CommandContext& context, const json::Value& args)>;

// A command handed to the dispatcher with its function; the command table's
// row of its name says how it runs.
struct AddedCommand {
    std::string_view name;
    BoundCommandFn run;
};

// All 45 rows, in the dispatcher's order.
std::span<const CommandEntry> command_table();

}  // namespace tamsel::commands
