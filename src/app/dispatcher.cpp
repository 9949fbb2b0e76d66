#include "app/dispatcher.hpp"

#include <fmt/format.h>

#include <array>
#include <exception>
#include <future>
#include <memory>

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
        reply_ = nullptr;
        once(std::move(reply));
    }

private:
    ReplyFn reply_;
};

// A command that throws has failed; the exception must not reach the runtime or
// the bridge's thread, and the page still gets its one answer.
commands::Reply run_guarded(const AddedCommandFn& fn, commands::CommandContext context,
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

Dispatcher::Dispatcher(const ProgramContext& app, std::span<const commands::CommandEntry> table,
                       std::span<const AddedCommand> added)
    : app_(app)
{
    for (const commands::CommandEntry& row : table) {
        AddedCommandFn fn;
        if (row.run) {
            fn = row.run;
        } else {
            for (const AddedCommand& command : added) {
                if (command.name == row.name) {
                    fn = command.run;
                    break;
                }
            }
        }
        if (fn) entries_.push_back(Entry{row.name, row.runs, std::move(fn)});
    }
}

bool Dispatcher::dispatch(PageCall call, ReplyFn reply) const
{
    const Entry* entry = nullptr;
    for (const Entry& e : entries_) {
        if (e.name == call.cmd) {
            entry = &e;
            break;
        }
    }
    if (!entry) return false;

    auto once = std::make_shared<ReplyOnce>(std::move(reply));
    if (entry->runs == commands::Runs::Inline) {
        once->send(run_guarded(entry->fn, app_.command_context(), call.args, entry->name));
        return true;
    }
    // The task owns the call and the reply channel; nothing stays with the dispatcher.
    app_.spawn([fn = entry->fn, name = entry->name, context = app_.command_context(),
                args = std::move(call.args),
                once] { once->send(run_guarded(fn, context, args, name)); });
    return true;
}

std::optional<commands::Reply> Dispatcher::invoke_and_wait(PageCall call) const
{
    auto answer = std::make_shared<std::promise<commands::Reply>>();
    std::future<commands::Reply> result = answer->get_future();
    if (!dispatch(std::move(call),
                  [answer](commands::Reply reply) { answer->set_value(std::move(reply)); }))
        return std::nullopt;
    return result.get();
}

}  // namespace tamsel::app
