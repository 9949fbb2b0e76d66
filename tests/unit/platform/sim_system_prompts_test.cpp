// The system's questions on the simulated desktop: asked only while a desktop
// page looks, answered by the person there, and what the answers change.

#include "platform/sim/sim_system_prompts.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/sim/sim_activity.hpp"
#include "platform/sim/sim_hosts_access.hpp"

namespace tamsel::platform::sim {
namespace {

using namespace std::chrono_literals;

// Looks, as the desktop page does on every refresh, until a question shows.
std::optional<SystemPrompt> shown_question(SimSystemPrompts& prompts)
{
    // The deadline keeps a question that never shows from hanging the test: after 20 seconds this
    // returns nullopt, and the caller's ASSERT fails instead.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
        if (auto shown = prompts.look()) return shown;
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

TEST(SimSystemPrompts, AsksNothingWhileNoDesktopPageLooks)
{
    SimSystemPrompts prompts;
    // Before any look, ask returns nullopt at once rather than waiting, and look afterwards shows
    // nothing, so the question was never held back for later.
    EXPECT_EQ(prompts.ask("automation", "title", "text"), std::nullopt);
    EXPECT_EQ(prompts.look(), std::nullopt);
}

TEST(SimSystemPrompts, WaitsForThePersonsAnswerAndTakesOnlyTheShownQuestion)
{
    for (bool allow : {true, false}) {
        SimSystemPrompts prompts;
        // This look counts as a desktop page being present, so the ask on the other thread waits
        // for an answer instead of returning nullopt.
        prompts.look();
        // ask blocks until answered, so it runs on its own thread while this thread plays the
        // person at the desktop.
        auto asked = std::async(std::launch::async, [&] {
            return prompts.ask("administrator", "Make changes", "Why");
        });
        auto shown = shown_question(prompts);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->kind, "administrator");
        EXPECT_EQ(shown->title, "Make changes");
        // An id that was not shown is refused.
        EXPECT_FALSE(prompts.answer(shown->id + 1, true));
        EXPECT_TRUE(prompts.answer(shown->id, allow));
        // Once answered, the same id is refused, so a second click cannot flip the answer already
        // given.
        EXPECT_FALSE(prompts.answer(shown->id, !allow));
        EXPECT_EQ(asked.get(), std::optional<bool>(allow));
        // The answered question no longer shows.
        EXPECT_EQ(prompts.look(), std::nullopt);
    }
}

TEST(SimSystemPrompts, AnswersChangeTheGrantsTheProgramFinds)
{
    SimActivity activity;
    SimHostsAccess hosts("/nonexistent/hosts");
    hosts.set_install_prompt([&] { return activity.prompts.ask("administrator", "t", "x"); });
    activity.prompts.look();

    // "Don't Allow" to Automation: denied, and asked no more.
    auto automation = std::async(std::launch::async, [&] {
        return activity.automation.automation_permission("com.example.browser", true);
    });
    auto question = shown_question(activity.prompts);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->kind, "automation");
    activity.prompts.answer(question->id, false);
    EXPECT_EQ(automation.get(), AutomationAnswer::Denied);
    // A different app is also Denied, and the prompt count stays at 1, so the single refusal
    // stands for later asks without a new question.
    EXPECT_EQ(activity.automation.automation_permission("com.example.other", true),
              AutomationAnswer::Denied);
    EXPECT_EQ(activity.automation.prompts(), 1);

    // The administrator's prompt: refused cancels, allowed installs the rule.
    for (bool allow : {false, true}) {
        // Refusal comes first, so the rule is still not installed and the second pass must ask
        // again.
        auto install = std::async(std::launch::async, [&] { return hosts.install_sudoers_rule(); });
        auto shown = shown_question(activity.prompts);
        ASSERT_TRUE(shown);
        activity.prompts.answer(shown->id, allow);
        auto installed = install.get();
        EXPECT_EQ(installed.has_value(), allow);
        EXPECT_EQ(hosts.sudoers_rule_installed(), allow);
    }
}

TEST(SimSystemPrompts, WithoutADesktopTheOldAnswersStand)
{
    SimActivity activity;
    // With no page looking, nothing is decided, yet the prompt still counts as one.
    EXPECT_EQ(activity.automation.automation_permission("com.example.browser", true),
              AutomationAnswer::Undetermined);
    EXPECT_EQ(activity.automation.prompts(), 1);
    SimHostsAccess hosts("/nonexistent/hosts");
    hosts.set_install_prompt([&] { return activity.prompts.ask("administrator", "t", "x"); });
    // Here ask returns nullopt, and the install still goes ahead, unlike the refusal above.
    EXPECT_TRUE(hosts.install_sudoers_rule().has_value());
    EXPECT_TRUE(hosts.sudoers_rule_installed());
}

}  // namespace
}  // namespace tamsel::platform::sim
