#pragma once

// The one entry of page commands. A call is matched by name against the command
// table (commands/command_table.hpp); a row runs as a task on the runtime or
// inline on the calling thread, as the table says. Every known call gets exactly
// one reply; an unknown name gets none and the bridge answers "Command {} not found".

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_context.hpp"
#include "base/json_value.hpp"
#include "commands/command.hpp"
#include "commands/command_table.hpp"

namespace tamsel::app {

// A page command that lives above the commands module (the shell's window, nudge
// and permission commands): the app layer gives it to the row of its name, so it
// may hold whatever it needs.
using AddedCommandFn =
    std::function<commands::Reply(commands::CommandContext&, const json::Value&)>;

struct AddedCommand {
    std::string_view name;
    AddedCommandFn run;
};

// One page call: the command name (compared byte for byte), its arguments as a
// JSON object, and the label of the calling window.
struct PageCall {
    std::string cmd;
    json::Value args;
    std::string window;
};

// Receives the one reply of a call, on whichever thread the command ends.
using ReplyFn = std::function<void(commands::Reply)>;

// The text of the bridge's answer to a name that is in no row.
std::string command_not_found(std::string_view name);

class Dispatcher {
public:
    // Each row of `table` runs its own function, else the added command of its name;
    // rows with neither count as unknown names until theirs exists. Added commands
    // whose name has no row, or whose row has a function already, are never called.
    // Requires: `app` outlives the dispatcher and every task it starts.
    Dispatcher(const ProgramContext& app, std::span<const commands::CommandEntry> table,
               std::span<const AddedCommand> added = {});

    // Starts or runs the call; false (and `reply` never called) for an unknown name.
    bool dispatch(PageCall call, ReplyFn reply) const;

    // Runs a call to its reply and waits for it; none for an unknown name. For
    // bridges whose transport answers each request on the thread that received it.
    std::optional<commands::Reply> invoke_and_wait(PageCall call) const;

private:
    struct Entry {
        std::string_view name;
        commands::Runs runs;
        AddedCommandFn fn;  // never empty
    };

    const ProgramContext& app_;
    std::vector<Entry> entries_;
};

}  // namespace tamsel::app
