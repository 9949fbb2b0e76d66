#pragma once

// The one entry of page commands. A call is matched by name against the fixed
// command table; commands on the state, the account, the sync and the
// permissions run as tasks on the runtime, the window and nudge commands inline
// on the calling thread. Every known call gets exactly one reply; an unknown
// name gets none and the bridge answers "Command {} not found".

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.hpp"
#include "base/json_value.hpp"
#include "commands/command.hpp"
#include "commands/command_table.hpp"

namespace tamsel::app {

enum class Runs { Task, Inline };

struct CommandRow {
    std::string_view name;
    Runs runs;
};

// The command table in the order the names are compared.
std::span<const CommandRow> command_rows();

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
    // Rows without an implementation count as unknown names until theirs exists.
    // Requires: `app` outlives the dispatcher and every task it starts.
    Dispatcher(const AppContext& app, std::span<const commands::CommandEntry> implementations);

    // Starts or runs the call; false (and `reply` never called) for an unknown name.
    bool dispatch(PageCall call, ReplyFn reply) const;

    // Runs a call to its reply and waits for it; none for an unknown name. For
    // bridges whose transport answers each request on the thread that received it.
    std::optional<commands::Reply> invoke_and_wait(PageCall call) const;

private:
    struct Entry {
        std::string_view name;
        Runs runs;
        commands::CommandFn fn;  // null: not built yet
    };

    const AppContext& app_;
    std::vector<Entry> entries_;
};

}  // namespace tamsel::app
