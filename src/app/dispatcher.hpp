#pragma once

// The one entry of page commands. A call is matched by name against the command
// table (commands/command_table.hpp) and the commands added to it; a row runs as
// a task on the runtime or inline on the calling thread, as the table says. The
// framework's window commands ("plugin:window|…") are checked against the
// permission table (app/window_acl.hpp) with the calling window, then run inline.
// Every call gets exactly one reply; an unknown name gets "Command {} not found".

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "commands/command.hpp"
#include "commands/command_table.hpp"
#include "platform/page_call.hpp"
#include "sync/task_runtime.hpp"

namespace tamsel::app {

using platform::PageCall;

// Receives the one reply of a call, on whichever thread the command ends.
using ReplyFn = std::function<void(commands::Reply)>;

// Runs an allowed framework command for the calling window; errors carry no code,
// as the framework's texts reach the page as they are.
using WindowCommandFn = std::function<commands::Reply(
    std::string_view name, const json::Value& args, std::string_view window)>;

// The text of the answer to a name that is in no row.
std::string command_not_found(std::string_view name);

class Dispatcher {
public:
    // Each row of `table` runs its own function, else the added command of its
    // name; `window_commands` answers the framework's commands (none: they are
    // unknown names). Rows left without a function, and added commands that fill
    // no row, are reported by `complete`.
    // Requires: what `commands` refers to outlives the dispatcher and every task
    // it starts.
    Dispatcher(commands::CommandContext commands, sync::SpawnTask spawn,
               std::span<const commands::CommandEntry> table,
               std::span<const commands::AddedCommand> added = {},
               WindowCommandFn window_commands = {});

    // Whether every row has its function and every added command its row; the
    // program is not built otherwise. Fails naming the first mismatch.
    [[nodiscard]] Result<void> complete() const;

    // Starts or runs the call. An unknown name is answered at once with an error
    // without a code, whose text is `command_not_found`.
    void dispatch(PageCall call, ReplyFn reply) const;

private:
    struct Entry {
        std::string_view name;
        commands::Runs runs;
        commands::BoundCommandFn fn;  // never empty
    };

    commands::CommandContext commands_;
    sync::SpawnTask spawn_;
    WindowCommandFn window_commands_;
    std::vector<Entry> entries_;
    std::optional<Error> incomplete_;
};

}  // namespace tamsel::app
