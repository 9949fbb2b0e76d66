/*
 * Probes and requests the grants the pages show, and writes them as JSON. Automation is judged
 * from one answer per entry of BROWSERS, with System Events asked only when every answer was an
 * error. request_permission takes a panel hold, runs the single named request, then answers with a
 * fresh permission_status probe. A prompt that could not be shown at all comes back as the
 * NO_PROMPT error code.
 */
#include "shell/permissions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/log.hpp"
#include "base/record.hpp"
#include "commands/command_error.hpp"
#include "shell/frontapp.hpp"

namespace tamsel::shell {

namespace {

using platform::AutomationAnswer;

constexpr std::string_view SYSTEM_EVENTS = "com.apple.systemevents";
constexpr std::string_view SYSTEM_EVENTS_SCRIPT =
    "tell application \"System Events\" to get name of first process";
constexpr auto SYSTEM_EVENTS_TIMEOUT = std::chrono::seconds(60);
constexpr std::string_view NO_PROMPT = "no_prompt";

// With ask true, each call may put up a system prompt. Answers keep table order.
std::vector<AutomationAnswer> ask_browsers(platform::AutomationGrants& grants, bool ask)
{
    std::vector<AutomationAnswer> answers;
    for (const auto& browser : BROWSERS)
        answers.push_back(grants.automation_permission(browser.bundle_id, ask));
    return answers;
}

bool all_errors(const std::vector<AutomationAnswer>& answers)
{
    // std::all_of answers true for an empty list, so no answers at all also leads to the System
    // Events path.
    return std::all_of(answers.begin(), answers.end(),
                       [](AutomationAnswer a) { return a == AutomationAnswer::Error; });
}

bool automation_granted(platform::AutomationGrants& grants)
{
    std::vector<AutomationAnswer> answers = ask_browsers(grants, false);
    auto has = [&](AutomationAnswer wanted) {
        return std::find(answers.begin(), answers.end(), wanted) != answers.end();
    };
    // Any denial or undecided answer outweighs grants. For example, {Granted, Denied} gives false,
    // {Granted, Error} gives true, and {Error, Error} falls through to System Events.
    if (has(AutomationAnswer::Denied) || has(AutomationAnswer::Undetermined)) return false;
    if (has(AutomationAnswer::Granted)) return true;
    return grants.automation_permission(SYSTEM_EVENTS, false) == AutomationAnswer::Granted;
}

}  // namespace

}  // namespace tamsel::shell

namespace tamsel::record {

template <>
struct Record<shell::Permissions> {
    using S = shell::Permissions;
    static constexpr std::string_view name = "Permissions";
    // The tuple order fixes the JSON key order.
    static constexpr auto fields =
        std::make_tuple(field("hosts", &S::hosts), field("notifications", &S::notifications),
                        field("automation", &S::automation));
};

}  // namespace tamsel::record

namespace tamsel::shell {

std::string permissions_json(const Permissions& permissions)
{
    return record::to_compact_text(permissions);
}

Permissions permission_status(PermissionsContext& context)
{
    return Permissions{context.hosts.sudoers_rule_installed(),
                       context.grants.notifications_allowed(), automation_granted(context.grants)};
}

void request_automation(PermissionsContext& context)
{
    // Returns as soon as any browser gave a non-error answer, so the script runs only when every
    // browser errored or the table is empty.
    if (!all_errors(ask_browsers(context.grants, true))) return;
    // No supported browser answered: asking System Events makes the system prompt
    // for Automation at all. Its output does not matter.
    (void)context.scripts.run_script(SYSTEM_EVENTS_SCRIPT, SYSTEM_EVENTS_TIMEOUT);
}

Result<Permissions> request_permission(PermissionsContext& context, std::string_view which)
{
    // Kept on every path out: a prompt may take the focus from the panel.
    std::shared_ptr<void> hold = context.hold_panel();
    if (which == "hosts") {
        // Any other install failure is only logged and falls through to the probe, which then
        // answers success with hosts still false.
        if (auto installed = context.hosts.install_sudoers_rule(); !installed) {
            log::warn(log::TARGET_SHELL_COMMANDS,
                      "hosts privilege setup failed or was cancelled: {}",
                      installed.error().message);
            // Nobody was asked: the page shows what is missing and what to do,
            // where it would otherwise only show the grant still missing.
            if (installed.error().code == platform::PROMPT_UNAVAILABLE)
                return tl::unexpected(
                    commands::command_error(std::string(NO_PROMPT), installed.error().message));
        }
    } else if (which == "notifications") {
        context.grants.request_notification_permission();
    } else if (which == "automation") {
        request_automation(context);
    } else {
        // The hold was already taken here, but nothing is asked.
        return tl::unexpected(commands::err_invalid(fmt::format("unknown permission {}", which)));
    }
    return permission_status(context);
}

}  // namespace tamsel::shell
