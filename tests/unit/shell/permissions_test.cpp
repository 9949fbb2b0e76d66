// The permission probe and requests, with the panel hold.

#include "shell/permissions.hpp"

#include <map>

#include "platform/sim/sim_front_app.hpp"
#include "platform/sim/sim_hosts_access.hpp"
#include "support/testing.hpp"
#include "unit/engine/captured_log.hpp"

namespace tamsel::shell {
namespace {

using platform::AutomationAnswer;
using A = AutomationAnswer;

// Answers per bundle id (Error for any other), and records every question.
class TableGrants final : public platform::AutomationGrants {
public:
    // The transparent comparator lets `find` take the string_view without building a std::string.
    std::map<std::string, AutomationAnswer, std::less<>> answers;
    std::vector<std::string> asked;  // "<bundle id>" or "<bundle id> ask"
    // Counts calls to `request_notification_permission`.
    int notification_requests = 0;
    // True by default, so every probe reports notifications as allowed until a test clears it.
    bool notifications = true;

    AutomationAnswer automation_permission(std::string_view bundle_id, bool ask) override
    {
        // Recorded before the lookup, so unanswered bundle ids also appear in `asked`.
        asked.push_back(std::string(bundle_id) + (ask ? " ask" : ""));
        auto it = answers.find(bundle_id);
        // An unlisted bundle id answers Error, which the probe treats as a browser that is not
        // there.
        return it == answers.end() ? A::Error : it->second;
    }
    void request_notification_permission() override { ++notification_requests; }
    bool notifications_allowed() override { return notifications; }
};

class PermissionsTest : public ::testing::Test {
protected:
    tamsel::testing::TempDir dir_;
    platform::sim::SimHostsAccess hosts_{dir_.path() / "hosts"};
    TableGrants grants_;
    platform::sim::SimFrontApp scripts_;
    // The number of panel holds open now; `holds_seen_` keeps the count right after each hold is
    // taken.
    int holds_ = 0;
    std::vector<int> holds_seen_;
    // The hold factory returns a shared_ptr with a null pointer and a custom deleter. The deleter
    // still runs when the last copy goes, so releasing a hold lowers `holds_`.
    PermissionsContext context_{hosts_, grants_, scripts_, [this] {
                                    holds_seen_.push_back(++holds_);
                                    return std::shared_ptr<void>(nullptr,
                                                                 [this](void*) { --holds_; });
                                }};

    // Captures the log so tests can compare the warnings written.
    void SetUp() override { tamsel::testing::start_log_capture(); }
    void browsers(AutomationAnswer safari, AutomationAnswer chrome, AutomationAnswer arc,
                  AutomationAnswer edge, AutomationAnswer brave)
    {
        // Replaces the whole map, so a System Events answer from an earlier case does not carry
        // over.
        grants_.answers = {{"com.apple.Safari", safari},
                           {"com.google.Chrome", chrome},
                           {"company.thebrowser.Browser", arc},
                           {"com.microsoft.edgemac", edge},
                           {"com.brave.Browser", brave}};
    }
};

TEST_F(PermissionsTest, AutomationProbeTable)
{
    struct Case {
        const char* what;
        std::array<AutomationAnswer, 5> browsers;
        std::optional<AutomationAnswer> system_events;
        bool automation;
    };
    // Browsers in order Safari, Chrome, Arc, Edge, Brave. Error means missing. One Granted with
    // none Undetermined or Denied gives true, and any Denied gives false. When no browser answers,
    // the System Events answer decides.
    const Case cases[] = {
        {"one granted, rest missing",
         {A::Granted, A::Error, A::Error, A::Error, A::Error},
         {},
         true},
        {"granted and undecided",
         {A::Granted, A::Undetermined, A::Error, A::Error, A::Error},
         {},
         false},
        {"any denied", {A::Granted, A::Granted, A::Denied, A::Granted, A::Granted}, {}, false},
        {"no browser, system events granted",
         {A::Error, A::Error, A::Error, A::Error, A::Error},
         A::Granted,
         true},
        {"no browser, system events undecided",
         {A::Error, A::Error, A::Error, A::Error, A::Error},
         A::Undetermined,
         false},
        {"no browser, no system events",
         {A::Error, A::Error, A::Error, A::Error, A::Error},
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        browsers(c.browsers[0], c.browsers[1], c.browsers[2], c.browsers[3], c.browsers[4]);
        // Added only when the case gives one.
        if (c.system_events) grants_.answers["com.apple.systemevents"] = *c.system_events;
        // Cleared so `asked` holds only this probe's questions.
        grants_.asked.clear();
        Permissions p = permission_status(context_);
        EXPECT_EQ(p.automation, c.automation);
        EXPECT_TRUE(p.notifications);
        // Probing never prompts; the browsers are asked in table order.
        ASSERT_GE(grants_.asked.size(), 5u);
        EXPECT_EQ(grants_.asked[0], "com.apple.Safari");
        EXPECT_EQ(grants_.asked[4], "com.brave.Browser");
        for (const auto& q : grants_.asked) EXPECT_EQ(q.find(" ask"), std::string::npos);
    }
    // The map still holds the last case (all Error, no System Events), so automation stays false;
    // the JSON keys come in the order hosts, notifications, automation.
    hosts_.set_rule_installed(true);
    EXPECT_EQ(permissions_json(permission_status(context_)),
              R"({"hosts":true,"notifications":true,"automation":false})");
    // A desktop whose notifications do not reach the user says so.
    grants_.notifications = false;
    EXPECT_EQ(permissions_json(permission_status(context_)),
              R"({"hosts":true,"notifications":false,"automation":false})");
}

TEST_F(PermissionsTest, RequestsHoldThePanelAndProbeAfter)
{
    browsers(A::Granted, A::Error, A::Error, A::Error, A::Error);
    auto hosts = request_permission(context_, "hosts");
    ASSERT_OK(hosts);
    EXPECT_TRUE(hosts->hosts);  // the simulated prompt installs the rule
    // The request installed the rule exactly once.
    EXPECT_EQ(hosts_.count("install_sudoers_rule"), 1u);

    auto notifications = request_permission(context_, "notifications");
    ASSERT_OK(notifications);
    EXPECT_EQ(grants_.notification_requests, 1);

    grants_.asked.clear();
    auto automation = request_permission(context_, "automation");
    ASSERT_OK(automation);
    EXPECT_TRUE(automation->automation);
    // The " ask" suffix shows this request prompts, starting with Safari.
    EXPECT_EQ(grants_.asked.front(), "com.apple.Safari ask");
    EXPECT_TRUE(scripts_.scripts().empty());  // a browser answered: no System Events prompt

    auto unknown = request_permission(context_, "camera");
    ASSERT_FALSE(unknown);
    // An unknown name is rejected with the "invalid: " prefix, yet it still took and released a
    // hold.
    EXPECT_EQ(unknown.error().text(), "invalid: unknown permission camera");

    // Each of the four requests saw the count reach 1, so each released its hold before the next
    // began.
    EXPECT_EQ(holds_seen_, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(holds_, 0);
}

TEST_F(PermissionsTest, NoBrowserPromptsThroughSystemEvents)
{
    // With no answers, every bundle id, System Events included, answers Error.
    grants_.answers.clear();
    auto automation = request_permission(context_, "automation");
    ASSERT_OK(automation);
    EXPECT_FALSE(automation->automation);
    // No browser answered, so the request falls back to this System Events script; automation
    // stays false.
    EXPECT_EQ(scripts_.scripts(),
              std::vector<std::string>{
                  "tell application \"System Events\" to get name of first process"});
}

TEST_F(PermissionsTest, CancelledRuleIsLoggedAndAnswered)
{
    // An install failure still returns OK, with hosts false and a warning logged, unlike the
    // install error below.
    hosts_.set_install_failure("Failed to install sudoers rule: cancelled");
    auto hosts = request_permission(context_, "hosts");
    ASSERT_OK(hosts);
    EXPECT_FALSE(hosts->hosts);
    EXPECT_EQ(tamsel::testing::captured_log(),
              std::vector<std::string>{"[WARN] hosts privilege setup failed or was cancelled: "
                                       "Failed to install sudoers rule: cancelled"});
    EXPECT_EQ(holds_, 0);
}

// "Allow" where no prompt can be shown answers what is missing and what to do,
// so the page shows it; a second "Allow" asks again, and one that gets through
// installs the rule.
TEST_F(PermissionsTest, NoPromptAgentIsToldAndAskingAgainRetries)
{
    const std::string missing =
        "No administrator prompt can be shown: no polkit authentication agent is running in this "
        "session. Start your desktop's authentication agent and try again";
    // An error with the PROMPT_UNAVAILABLE code comes back as a failed request whose text has the
    // "no_prompt: " prefix.
    hosts_.set_install_error(Error{std::string(platform::PROMPT_UNAVAILABLE), missing});
    auto hosts = request_permission(context_, "hosts");
    ASSERT_FALSE(hosts);
    EXPECT_EQ(hosts.error().text(), "no_prompt: " + missing);
    // The hold is released on the failing path too.
    EXPECT_EQ(holds_, 0);

    hosts_.set_install_error(std::nullopt);
    hosts = request_permission(context_, "hosts");
    ASSERT_OK(hosts);
    EXPECT_TRUE(hosts->hosts);
    // Two installs: the failed first attempt is counted as well.
    EXPECT_EQ(hosts_.count("install_sudoers_rule"), 2u);
}

}  // namespace
}  // namespace tamsel::shell
