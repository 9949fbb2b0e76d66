#pragma once

// The page commands that act on windows and nudges: show_panel, hide_panel,
// finish_onboarding_window, nudge_action, quit_app and dev_trigger_nudge. They
// run inline on the thread that delivers the call and return quickly; bringing an
// application back to the front runs on a short thread of its own.

#include <functional>
#include <string_view>

#include "base/json_value.hpp"
#include "commands/command.hpp"
#include "platform/desktop_actions.hpp"
#include "shell/nudge_display.hpp"
#include "shell/panel_control.hpp"

namespace tamsel::shell {

struct ShellCommandContext {
    commands::CommandContext& commands;
    PanelControl& panel;
    NudgeDisplay& display;
    platform::AppActivation& activation;
    // Opens an address in the default browser.
    std::function<Result<void>(std::string_view url)> open_url;
    // Ends the process in an orderly way with this status; returns at once.
    std::function<void(int status)> exit;
    // The monotonic clock of the nudges.
    std::function<MonoTime()> now;
    // Runs a task on a short thread of its own.
    std::function<void(std::function<void()>)> detach;
};

using ShellCommandFn = commands::Reply (*)(ShellCommandContext& context, const json::Value& args);

commands::Reply show_panel(ShellCommandContext& context, const json::Value& args);
commands::Reply hide_panel(ShellCommandContext& context, const json::Value& args);
commands::Reply finish_onboarding_window(ShellCommandContext& context, const json::Value& args);
// {action}: "back", "for_task", "snooze", "keep_going", "dismiss" or "switch_task".
commands::Reply nudge_action(ShellCommandContext& context, const json::Value& args);
// Refused while a block is in force; otherwise the process ends with status 0.
commands::Reply quit_app(ShellCommandContext& context, const json::Value& args);
// Never succeeds outside debug builds, and there are none.
commands::Reply dev_trigger_nudge(ShellCommandContext& context, const json::Value& args);

// Brings an app or a site to the front on a short thread: a target with a dot and
// no blank is a site (opened as an address, "https://" added when it has no
// scheme), anything else an application name. A failure is logged.
void activate_app(ShellCommandContext& context, std::string_view target);

}  // namespace tamsel::shell
