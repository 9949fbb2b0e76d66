/*
 * Routes each page call to one bound function and makes sure the call is answered once. The
 * constructor binds every command-table row to its own function, or else to the added command of
 * its name, and keeps the first mismatch for complete(). dispatch sends framework window commands
 * through the permission check to window_commands_. Any other name is looked up among the bound
 * entries and run either inline or through spawn_. run_guarded turns a thrown exception into an
 * internal failure.
 */
#include "app/dispatcher.hpp"

#include <fmt/format.h>

#include <array>
#include <exception>
#include <memory>

#include "app/window_acl.hpp"
#include "base/log.hpp"

namespace tamsel::app {

namespace {

// Holds a call's reply channel so that it is used exactly once: a task that is
// dropped unrun (the runtime stopping) still answers its page.
class ReplyOnce {
public:
    explicit ReplyOnce(ReplyFn reply) : reply_(std::move(reply)) {}
    ReplyOnce(const ReplyOnce&) = delete;
    ReplyOnce& operator=(const ReplyOnce&) = delete;
    ~ReplyOnce()
    {
        if (reply_) send(fail("internal", "the command stopped before it answered"));
    }

    void send(commands::Reply reply)
    {
        if (!reply_) return;
        ReplyFn once = std::move(reply_);
        // A moved-from std::function is left in an unspecified state, so it is cleared here; after
        // that, a second send and the destructor do nothing.
        reply_ = nullptr;
        once(std::move(reply));
    }

private:
    ReplyFn reply_;
};

// A command that throws has failed; the exception must not reach the runtime or
// the bridge's thread, and the page still gets its one answer.
commands::Reply run_guarded(const commands::BoundCommandFn& fn, commands::CommandContext context,
                            const json::Value& args, std::string_view name)
{
    try {
        return fn(context, args);
    } catch (const std::exception& e) {
        log::error(log::TARGET_LIB, "command {} failed: {}", name, e.what());
        return fail("internal", e.what());
    }
}

}  // namespace

std::string command_not_found(std::string_view name)
{
    return fmt::format("Command {} not found", name);
}

Dispatcher::Dispatcher(commands::CommandContext commands, sync::SpawnTask spawn,
                       std::span<const commands::CommandEntry> table,
                       std::span<const commands::AddedCommand> added,
                       WindowCommandFn window_commands)
    : commands_(commands), spawn_(std::move(spawn)), window_commands_(std::move(window_commands))
{
    auto note = [this](std::string message) {
        // Only the first problem is kept, and complete() reports just that one.
        if (!incomplete_) incomplete_ = make_error("command_table", std::move(message));
    };
    for (const commands::CommandEntry& row : table) {
        commands::BoundCommandFn fn;
        if (row.run) fn = row.run;
        for (const commands::AddedCommand& command : added) {
            if (command.name != row.name) continue;
            // A row that has its own function conflicts with an added command of the same name;
            // the row's function is kept and the added one is dropped.
            if (row.run)
                note(fmt::format("{} is built in the command table and added again", row.name));
            else
                fn = command.run;
            break;
        }
        // A row left without a function gets no entry, so a call to it is answered as an unknown
        // name.
        if (fn)
            entries_.push_back(Entry{row.name, row.runs, std::move(fn)});
        else
            note(fmt::format("the row {} has no function", row.name));
    }
    for (const commands::AddedCommand& command : added) {
        bool has_row = false;
        for (const commands::CommandEntry& row : table)
            has_row = has_row || row.name == command.name;
        if (!has_row) note(fmt::format("{} has no row in the command table", command.name));
        if (!command.run) note(fmt::format("{} is added without a function", command.name));
    }
}

Result<void> Dispatcher::complete() const
{
    if (incomplete_) return tl::unexpected(*incomplete_);
    return {};
}

void Dispatcher::dispatch(PageCall call, ReplyFn reply) const
{
    // Without window_commands_, framework names go through the table lookup like any other name.
    if (is_framework_command(call.cmd) && window_commands_) {
        if (!acl_allows(call.window, call.cmd))
            return reply(tl::unexpected(make_error("", not_allowed_by_acl(call.cmd))));
        return reply(window_commands_(call.cmd, call.args, call.window));
    }
    const Entry* entry = nullptr;
    // The lookup is a linear scan; if two rows share a name, the first bound one wins.
    for (const Entry& e : entries_) {
        if (e.name == call.cmd) {
            entry = &e;
            break;
        }
    }
    if (!entry) return reply(tl::unexpected(make_error("", command_not_found(call.cmd))));

    // ReplyOnce cannot be copied, so the inline and task paths share one through a pointer. If the
    // task is dropped unrun, the last owner's destruction answers the page.
    auto once = std::make_shared<ReplyOnce>(std::move(reply));
    if (entry->runs == commands::Runs::Inline)
        return once->send(run_guarded(entry->fn, commands_, call.args, entry->name));
    // The task owns the call and the reply channel; nothing stays with the dispatcher.
    spawn_([fn = entry->fn, name = entry->name, context = commands_, args = std::move(call.args),
            once] { once->send(run_guarded(fn, context, args, name)); });
}

}  // namespace tamsel::app
