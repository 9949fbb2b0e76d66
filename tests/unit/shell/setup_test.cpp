/*
 * Checks that setup_desktop, run on the fixture's simulated ports, builds the tray menu, the
 * hidden panel and the two overlay windows with their native levels and behaviours. It also checks
 * that the onboarding window opens only until onboarding is marked done, and that launch at login
 * is switched on once. The LaterSteps callbacks must run in a fixed order, and a failing
 * start_nudges callback makes setup_desktop return an error instead of going on.
 */
#include "shell/setup.hpp"

#include <gtest/gtest.h>

#include "shell/shell_fixture.hpp"
#include "shell/window_table.hpp"

namespace tamsel::shell {
namespace {

using SetupTest = ShellTest;

TEST_F(SetupTest, BuildsTheTrayAndTheWindowsWithTheirNativeSettings)
{
    // Each LaterSteps callback appends its own name, so the vector records the order in which
    // setup_desktop invokes them: shortcuts, then nudges, then links.
    std::vector<std::string> order;
    LaterSteps later;
    later.register_shortcuts = [&] { order.push_back("shortcuts"); };
    later.start_nudges = [&]() -> Result<void> {
        order.push_back("nudges");
        return {};
    };
    later.listen_for_links = [&] { order.push_back("links"); };
    ASSERT_TRUE(setup_desktop(shell(), later));
    EXPECT_EQ(order, (std::vector<std::string>{"shortcuts", "nudges", "links"}));
    EXPECT_TRUE(windows_.accessory_policy());

    auto tray = tray_.info();
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->tooltip, "Tamsel");
    ASSERT_EQ(tray->menu.size(), 3u);
    EXPECT_EQ(tray->menu[0].id, "open");
    EXPECT_EQ(tray->menu[0].text, "Open Tamsel");
    EXPECT_FALSE(tray->menu[1].id.has_value());
    EXPECT_EQ(tray->menu[2].text, "Quit Tamsel");
    EXPECT_TRUE(tray->icon_is_template);

    auto panel = window("panel");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->visible);
    EXPECT_EQ(panel->collection_behavior, PANEL_COLLECTION_BEHAVIOR);
    EXPECT_EQ(panel->level, PANEL_LEVEL);
    // Both overlays share one level and collection behaviour and have no shadow; they differ only
    // in ignore_cursor, which is checked after the loop: the marquee lets the cursor through and
    // the banner does not.
    for (const char* overlay : {"banner", "marquee"}) {
        auto w = window(overlay);
        ASSERT_TRUE(w) << overlay;
        EXPECT_EQ(w->collection_behavior, OVERLAY_COLLECTION_BEHAVIOR) << overlay;
        EXPECT_EQ(w->level, OVERLAY_LEVEL) << overlay;
        EXPECT_FALSE(w->shadow) << overlay;
    }
    EXPECT_TRUE(window("marquee")->ignore_cursor);
    EXPECT_FALSE(window("banner")->ignore_cursor);
}

TEST_F(SetupTest, OnboardingWindowOnlyWhileOnboardingIsNotDone)
{
    // Setup succeeds with a default-constructed LaterSteps, so these tests do not need the later
    // steps.
    ASSERT_TRUE(setup_desktop(shell(), {}));
    auto onboarding = window("onboarding");
    ASSERT_TRUE(onboarding);
    EXPECT_TRUE(onboarding->visible);
    EXPECT_TRUE(onboarding->focused);
    EXPECT_TRUE(onboarding->vibrancy);
    EXPECT_EQ(onboarding->collection_behavior, ONBOARDING_COLLECTION_BEHAVIOR);
}

TEST_F(SetupTest, NoOnboardingWindowOnceOnboardingIsDone)
{
    // The flag is set in the app state before setup runs, and that alone keeps the onboarding
    // window from being created.
    app_.lock_data()->onboarding_done = true;
    ASSERT_TRUE(setup_desktop(shell(), {}));
    EXPECT_FALSE(window("onboarding"));
}

TEST_F(SetupTest, LaunchAtLoginIsEnabledOnceAndNotAgain)
{
    ASSERT_TRUE(setup_desktop(shell(), {}));
    EXPECT_TRUE(launch_.enabled());
    EXPECT_EQ(launch_.enable_calls(), 1);

    // This port starts enabled, so ensure_launch_at_login must leave it as it is and make zero
    // enable calls.
    platform::sim::SimLaunchAtLogin already_on(true);
    ensure_launch_at_login(already_on);
    EXPECT_EQ(already_on.enable_calls(), 0);
}

TEST_F(SetupTest, AFailingNudgeThreadStopsTheStart)
{
    LaterSteps later;
    // The step fails with its own code, but setup_desktop reports a code of its own, so the test
    // checks the outer code and not "spawn".
    later.start_nudges = []() -> Result<void> { return fail("spawn", "no threads left"); };
    auto done = setup_desktop(shell(), later);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, "spawn nudge thread");
}

}  // namespace
}  // namespace tamsel::shell
