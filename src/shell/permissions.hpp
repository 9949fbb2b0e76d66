#pragma once

// The three grants blocking needs: the privileged rule for the hosts file,
// notifications, and Automation of the browsers (for the drift detection's
// addresses). Probed and requested by the pages; while a system prompt is up the
// panel is held open so that the prompt taking focus does not hide it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "platform/automation.hpp"
#include "platform/front_app.hpp"
#include "platform/hosts_access.hpp"

namespace tamsel::shell {

struct Permissions {
    bool hosts = false;
    bool notifications = true;
    bool automation = false;

    bool operator==(const Permissions&) const = default;
};

// {"hosts", "notifications", "automation"} in this order.
std::string permissions_json(const Permissions& permissions);

// What the probes and requests reach.
struct PermissionsContext {
    platform::HostsAccess& hosts;
    platform::AutomationGrants& grants;
    platform::ScriptRunner& scripts;
    // Takes a panel hold, released when the answer is dropped.
    std::function<std::shared_ptr<void>()> hold_panel;
};

// The probe: the rule file, notifications (always), and Automation: false when
// any browser is denied or undecided, else true when any is granted, else (every
// answer an error: no supported browser) whether System Events is granted.
// Prompts nobody. Blocks: call it off the main thread.
Permissions permission_status(PermissionsContext& context);

// Asks for one grant ("hosts", "notifications" or "automation") with the panel
// held, then probes. "invalid: unknown permission {}" for another value, with
// nothing asked. A failed or cancelled rule installation is logged; one whose
// prompt could not be shown at all (no agent to show it) answers "no_prompt:"
// and the message that says what is missing and what to do.
[[nodiscard]] Result<Permissions> request_permission(PermissionsContext& context,
                                                     std::string_view which);

// The Automation prompts: each browser in table order; when every answer was an
// error, the System Events script (60 s), so that the system asks for it.
void request_automation(PermissionsContext& context);

}  // namespace tamsel::shell
