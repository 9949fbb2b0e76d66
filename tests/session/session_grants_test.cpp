// Permissions on a Linux session: nothing to grant for automation, and
// notifications as far as a daemon answers.

#include "platform/linux/session_grants.hpp"

#include "desktop_session.hpp"
#include "support/testing.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

// Automation is Granted for any target name and either flag; notifications_allowed follows whether
// a daemon is on the bus right now: false before it starts, true while it runs, false again once
// it is destroyed.
TEST(SessionGrants, AutomationIsGrantedAndNotificationsNeedADaemon)
{
    tamsel::testing::PrivateBus bus;
    ASSERT_TRUE(bus.ready());
    auto grants = make_session_grants();
    for (const char* target : {"com.google.Chrome", "com.apple.systemevents", "anything"}) {
        EXPECT_EQ(grants->automation_permission(target, false), AutomationAnswer::Granted);
        EXPECT_EQ(grants->automation_permission(target, true), AutomationAnswer::Granted);
    }
    EXPECT_FALSE(grants->notifications_allowed());
    {
        tamsel::testing::TempDir dir;
        tamsel::testing::FakeNotificationDaemon daemon(dir.path() / "received.jsonl");
        ASSERT_TRUE(daemon.ready());
        EXPECT_TRUE(grants->notifications_allowed());
        // Asking for permission sends no notification, so the daemon records nothing.
        grants->request_notification_permission();  // nothing to ask, nothing sent
        EXPECT_TRUE(daemon.received().empty());
    }
    // False again after the daemon is gone, so the answer is checked on each call rather than kept
    // from an earlier true.
    EXPECT_FALSE(grants->notifications_allowed());
}

TEST(SessionGrants, NoSessionBusNoNotifications)
{
    // The address names a path that does not exist; the script runner here answers nullopt for any
    // script within the timeout.
    tamsel::testing::ScopedEnv none("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    EXPECT_FALSE(make_session_grants()->notifications_allowed());
    EXPECT_EQ(make_no_script_runner()->run_script("anything", std::chrono::seconds(1)),
              std::nullopt);
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
