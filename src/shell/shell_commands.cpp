/*
 * Implements the window and nudge commands on a ShellCommandContext: each reads its arguments,
 * acts through the panel, the nudge display or a state transaction, and replies with the text
 * null. Here nudge memory is locked only for a single statement or a short block, never across a
 * window call or a transaction. Bringing an app or a site forward is handed to detach, so the
 * command returns before the activation ends.
 */
#include "shell/shell_commands.hpp"

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/try.hpp"
#include "commands/block_running.hpp"
#include "commands/command_args.hpp"
#include "commands/command_error.hpp"
#include "commands/frame.hpp"
#include "shell/nudges.hpp"
#include "state/focus.hpp"

namespace tamsel::shell {

namespace {

constexpr std::string_view NULL_REPLY = "null";

// Where "back" returns to: the last app seen on task, else the task's first entry.
std::optional<std::string> back_target(ShellCommandContext& context)
{
    // The guard is a temporary: the lock is held only while the optional is copied out.
    if (auto app = context.display.memory().lock()->on_task_app) return app;
    auto texts = state::focus_texts(context.commands.state);
    if (texts && !texts->on_task_apps.empty()) return texts->on_task_apps.front();
    return std::nullopt;
}

void switch_task(ShellCommandContext& context)
{
    // The nudge windows go away before the focus ends; the panel then shows today.
    context.display.hide_all();
    auto switched =
        commands::run_in_transaction(context.commands, [](state::Data& data, state::Instant now) {
            state::end_focus(data, now, "notdone");
            // No recap: the user is choosing another task.
            data.last_session.reset();
            return Result<void>{};
        });
    // The change cannot fail; the Snapshot went out as `state_changed`.
    (void)switched;
    context.panel.navigate_panel("today");
}

}  // namespace

commands::Reply show_panel(ShellCommandContext& context, const json::Value& args)
{
    // A missing route and an empty route both only place the panel, without navigating.
    auto route = TAMSEL_TRY(commands::Args("show_panel", args).optional_text("route"));
    if (route && !route->empty())
        context.panel.navigate_panel(*route);
    else
        context.panel.place_panel();
    return std::string(NULL_REPLY);
}

commands::Reply hide_panel(ShellCommandContext& context, const json::Value&)
{
    context.panel.hide_panel_window();
    return std::string(NULL_REPLY);
}

commands::Reply finish_onboarding_window(ShellCommandContext& context, const json::Value&)
{
    context.panel.close_onboarding();
    context.panel.navigate_panel("today");
    context.panel.hide_panel_unless_focused();
    return std::string(NULL_REPLY);
}

commands::Reply nudge_action(ShellCommandContext& context, const json::Value& args)
{
    std::string action = TAMSEL_TRY(commands::Args("nudge_action", args).text("action"));
    NudgeDisplay& display = context.display;
    if (action == "back") {
        clear_drift(display.memory());
        display.hide_all();
        if (auto target = back_target(context)) activate_app(context, *target);
    } else if (action == "for_task") {
        std::optional<std::string> target;
        {
            auto state = display.memory().lock();
            // The target is copied out so the lock is released before the task app is added.
            if (state->drift) target = state->drift->target;
        }
        // A failing add returns the error before the drift is cleared or anything is hidden.
        if (target) TAMSEL_TRY(add_task_app(context.commands, *target));
        clear_drift(display.memory());
        display.hide_all();
    } else if (action == "snooze") {
        display.memory().lock()->snooze_until = context.now() + SNOOZE;
        // The drift itself stays: its card returns when the snooze ends.
        display.hide_all();
    } else if (action == "keep_going" || action == "dismiss") {
        // Only the banner hides; the drift and snooze memory and the other nudge windows stay as
        // they are.
        display.hide(WINDOW_BANNER);
    } else if (action == "switch_task") {
        switch_task(context);
    } else {
        // Unknown actions change nothing and reply with an invalid-argument error.
        return tl::unexpected(
            commands::err_invalid(fmt::format("unknown nudge action {}", action)));
    }
    return std::string(NULL_REPLY);
}

commands::Reply quit_app(ShellCommandContext& context, const json::Value&)
{
    // The refusal carries the code block_running and leaves the process running.
    if (commands::is_block_running(context.commands.state))
        return tl::unexpected(commands::command_error(
            "block_running", "Tamsel can't quit while a block is running."));
    // exit returns at once, so the null reply still goes out.
    context.exit(0);
    return std::string(NULL_REPLY);
}

commands::Reply dev_trigger_nudge(ShellCommandContext&, const json::Value& args)
{
    // The kind is still checked, so a missing kind reports that error first.
    TAMSEL_TRY(commands::Args("dev_trigger_nudge", args).text("kind"));
    return tl::unexpected(commands::err_invalid("dev commands are only available in debug builds"));
}

void activate_app(ShellCommandContext& context, std::string_view target)
{
    // The target is copied into the closure because the view may not outlive the detached thread;
    // context is captured by reference and must outlive it.
    context.detach([&context, target = std::string(target)] {
        bool site = target.find('.') != std::string::npos && target.find(' ') == std::string::npos;
        Result<void> done;
        if (site) {
            std::string address =
                target.find("://") != std::string::npos ? target : "https://" + target;
            // Without open_url a site fails with "unsupported", which is logged like any other
            // failure.
            done = context.open_url ? context.open_url(address)
                                    : Result<void>(fail("unsupported", "no browser to open it in"));
        } else {
            done = context.activation.activate_app(target);
        }
        if (!done)
            log::warn(log::TARGET_SHELL_COMMANDS, "could not activate {}: {}", target,
                      done.error().message);
    });
}

}  // namespace tamsel::shell
