#include "app/dispatcher.hpp"

#include <fmt/format.h>

#include <array>
#include <exception>
#include <future>
#include <memory>

#include "base/log.hpp"

namespace tamsel::app {

namespace {

constexpr auto ROWS = std::to_array<CommandRow>({
    {"get_state", Runs::Task},
    {"add_task", Runs::Task},
    {"rename_task", Runs::Task},
    {"set_task_minutes", Runs::Task},
    {"set_task_done", Runs::Task},
    {"delete_task", Runs::Task},
    {"start_focus", Runs::Task},
    {"pause_focus", Runs::Task},
    {"resume_focus", Runs::Task},
    {"stop_focus", Runs::Task},
    {"start_break", Runs::Task},
    {"add_focus_time", Runs::Task},
    {"dismiss_recap", Runs::Task},
    {"start_quick_block", Runs::Task},
    {"extend_block", Runs::Task},
    {"end_block_early", Runs::Task},
    {"upsert_schedule", Runs::Task},
    {"delete_schedule", Runs::Task},
    {"set_slot_on", Runs::Task},
    {"set_site_on", Runs::Task},
    {"add_site", Runs::Task},
    {"add_lifetime", Runs::Task},
    {"search_adult_list", Runs::Task},
    {"request_unblock", Runs::Task},
    {"cancel_request", Runs::Task},
    {"get_balance", Runs::Task},
    {"top_up", Runs::Task},
    {"update_settings", Runs::Task},
    {"upsert_alarm", Runs::Task},
    {"delete_alarm", Runs::Task},
    {"register", Runs::Task},
    {"login", Runs::Task},
    {"logout", Runs::Task},
    {"sync_now", Runs::Task},
    {"complete_onboarding", Runs::Task},
    {"set_day_plan", Runs::Task},
    {"set_presenting", Runs::Task},
    {"show_panel", Runs::Inline},
    {"hide_panel", Runs::Inline},
    {"finish_onboarding_window", Runs::Inline},
    {"check_permissions", Runs::Task},
    {"request_permission", Runs::Task},
    {"nudge_action", Runs::Inline},
    {"quit_app", Runs::Inline},
    {"dev_trigger_nudge", Runs::Inline},
});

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
commands::Reply run_guarded(commands::CommandFn fn, commands::CommandContext context,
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

std::span<const CommandRow> command_rows()
{
    return ROWS;
}

std::string command_not_found(std::string_view name)
{
    return fmt::format("Command {} not found", name);
}

Dispatcher::Dispatcher(const AppContext& app,
                       std::span<const commands::CommandEntry> implementations)
    : app_(app)
{
    for (const CommandRow& row : ROWS) {
        commands::CommandFn fn = nullptr;
        for (const commands::CommandEntry& impl : implementations) {
            if (impl.name == row.name) {
                fn = impl.run;
                break;
            }
        }
        if (fn) entries_.push_back(Entry{row.name, row.runs, fn});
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
    if (entry->runs == Runs::Inline) {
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
