/*
 * Answers the program's permission questions for a Linux session. Automation is always granted and
 * a notification request does nothing. Notifications count as allowed only when a notification
 * daemon answers. A script runner that never runs anything is made here too.
 */
#include "platform/linux/session_grants.hpp"

#include "platform/linux/notification_daemon.hpp"
#include "platform/linux/session_bus.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

constexpr auto DAEMON_WAIT = std::chrono::seconds(1);

class SessionGrants final : public AutomationGrants {
public:
    AutomationAnswer automation_permission(std::string_view, bool) override
    {
        return AutomationAnswer::Granted;
    }

    void request_notification_permission() override {}

    bool notifications_allowed() override
    {
        // A fresh connection per question, dropped on return; when no bus opens, the answer is
        // false without any wait.
        auto bus = open_session_bus();
        return bus && notification_daemon_answers(bus->get(), DAEMON_WAIT);
    }
};

class NoScriptRunner final : public ScriptRunner {
public:
    std::optional<std::string> run_script(std::string_view, std::chrono::milliseconds) override
    {
        return std::nullopt;
    }
};

}  // namespace

std::unique_ptr<AutomationGrants> make_session_grants()
{
    return std::make_unique<SessionGrants>();
}

std::unique_ptr<ScriptRunner> make_no_script_runner()
{
    return std::make_unique<NoScriptRunner>();
}

}  // namespace tamsel::platform::linux_desktop
