#pragma once

#include <string_view>

namespace tamsel::platform {

// The system's answer to whether this program may send Apple Events to (script)
// another application.
enum class AutomationAnswer { Granted, Denied, Undetermined, Error };

// Automation permission per target application. The question may wait for the
// user when `ask` is set, so it is never asked on the main thread. Any other
// thread may call.
class AutomationGrants {
public:
    AutomationGrants() = default;
    virtual ~AutomationGrants() = default;
    AutomationGrants(const AutomationGrants&) = delete;
    AutomationGrants& operator=(const AutomationGrants&) = delete;

    // The permission for the application with `bundle_id`; with `ask` the system
    // prompts the user when it has not been decided. Error when the target cannot
    // be described or the system answers anything else (as for an application that
    // is not installed).
    virtual AutomationAnswer automation_permission(std::string_view bundle_id, bool ask) = 0;

    // Asks the system for permission to post notifications; the answer is not kept.
    virtual void request_notification_permission() = 0;

    // Whether notifications reach the user. Desktops that never withhold them
    // keep this answer.
    virtual bool notifications_allowed() { return true; }
};

}  // namespace tamsel::platform
