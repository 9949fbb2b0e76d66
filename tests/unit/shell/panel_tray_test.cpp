// The panel's focus rules and the tray's click, menu and flash on the simulated
// desktop, with the clock moved by hand.

#include <gtest/gtest.h>

#include <thread>

#include "shell/panel.hpp"
#include "shell/shell_fixture.hpp"
#include "shell/tray.hpp"
#include "shell/tray_image.hpp"
#include "shell/window_table.hpp"

namespace tamsel::shell {
namespace {

class PanelTrayTest : public ShellTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(windows_.create(panel_window_spec()));
        ASSERT_TRUE(windows_.set_event_handler(
            PANEL, [this](platform::WindowEvent e) { on_panel_window_event(shell(), e); }));
        platform::TrayOptions options;
        options.id = MAIN_TRAY;
        options.icon = *tray_icon_image();
        ASSERT_TRUE(tray_.create(std::move(options)));
    }

    // A left-button release on the icon with the mouse at its centre.
    void click_icon()
    {
        screens_.set_mouse_top_left({1332, 12});
        on_tray_icon_event(shell(), platform::TrayClick{platform::MouseButton::Left,
                                                        platform::ButtonState::Up, *tray_.rect()});
    }

    bool panel_visible() { return window("panel")->visible; }
};

TEST_F(PanelTrayTest, AClickPlacesThePanelUnderTheMouseAndASecondHidesIt)
{
    click_icon();
    auto panel = window("panel");
    ASSERT_TRUE(panel->visible);
    EXPECT_TRUE(panel->focused);
    EXPECT_EQ(panel->x, 794);  // 1332 - 320, kept 6 inside the right edge
    EXPECT_EQ(panel->y, 25);   // one point below the 24-point menu bar
    auto anchors = events_to("panel");
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0].event, "panel_anchor");
    EXPECT_EQ(anchors[0].payload, "{\"x\":538.0}");

    click_icon();
    EXPECT_FALSE(panel_visible());

    // Only a left-button release counts.
    on_tray_icon_event(shell(), {platform::MouseButton::Right, platform::ButtonState::Up, {}});
    on_tray_icon_event(shell(), {platform::MouseButton::Left, platform::ButtonState::Down, {}});
    EXPECT_FALSE(panel_visible());
}

TEST_F(PanelTrayTest, FocusLossHidesOnlyAPanelShownAQuarterSecondAgo)
{
    click_icon();
    clock_.advance(ms(249));
    ASSERT_TRUE(windows_.deliver_event("panel", platform::WindowEvent::FocusLost));
    EXPECT_TRUE(panel_visible()) << "shown 249 ms ago: the opening click itself";

    clock_.advance(ms(1));
    ASSERT_TRUE(windows_.deliver_event("panel", platform::WindowEvent::FocusLost));
    EXPECT_FALSE(panel_visible());
    EXPECT_TRUE(shell().state.panel.lock()->hidden_at.has_value());
}

TEST_F(PanelTrayTest, AClickWithin300msOfAFocusLossDoesNotReopen)
{
    click_icon();
    clock_.advance(ms(400));
    ASSERT_TRUE(windows_.deliver_event("panel", platform::WindowEvent::FocusLost));
    ASSERT_FALSE(panel_visible());

    clock_.advance(ms(100));
    click_icon();
    EXPECT_FALSE(panel_visible()) << "the click took the focus and must not reopen it";
    clock_.advance(ms(199));
    click_icon();
    EXPECT_FALSE(panel_visible());
    clock_.advance(ms(1));
    click_icon();
    EXPECT_TRUE(panel_visible());
}

TEST_F(PanelTrayTest, TheFocusLossOfAPanelAClickHidAllowsAClickRightAfter)
{
    click_icon();
    clock_.advance(ms(1000));
    click_icon();
    ASSERT_FALSE(panel_visible());
    // The window system tells the hidden panel that it lost the focus.
    ASSERT_TRUE(windows_.deliver_event("panel", platform::WindowEvent::FocusLost));
    EXPECT_FALSE(shell().state.panel.lock()->hidden_at.has_value());
    clock_.advance(ms(100));
    click_icon();
    EXPECT_TRUE(panel_visible());
}

TEST_F(PanelTrayTest, HoldsAndDragsKeepThePanelOpen)
{
    click_icon();
    clock_.advance(ms(1000));
    {
        PanelHold hold(shell());
        ASSERT_TRUE(windows_.deliver_event("panel", platform::WindowEvent::FocusLost));
        EXPECT_TRUE(panel_visible());
    }
    drop_panel_hold(shell());  // never below 0
    EXPECT_EQ(shell().state.panel.lock()->holds, 0u);

    ASSERT_TRUE(windows_.deliver_event("panel", platform::WindowEvent::DragEnter));
    ASSERT_TRUE(windows_.deliver_event("panel", platform::WindowEvent::FocusLost));
    EXPECT_TRUE(panel_visible());
    ASSERT_TRUE(windows_.deliver_event("panel", platform::WindowEvent::DragLeave));
    ASSERT_TRUE(windows_.deliver_event("panel", platform::WindowEvent::FocusLost));
    EXPECT_FALSE(panel_visible());

    // A close request hides the panel and keeps it.
    click_icon();
    ASSERT_TRUE(windows_.deliver_event("panel", platform::WindowEvent::CloseRequested));
    EXPECT_FALSE(panel_visible());
    EXPECT_TRUE(windows_.exists("panel"));
}

TEST_F(PanelTrayTest, PlacedOffTheMainThreadByTheIconsRectangle)
{
    main_.on_main = false;
    navigate_panel(shell(), "settings");
    auto panel = window("panel");
    ASSERT_TRUE(panel->visible);
    // The icon's rectangle (2640, 0, 48, 48) at scale 2: x = 2664 - 640, clamped to
    // 2880 - 1280 - 12; y = 48 + 12.
    EXPECT_EQ(panel->x, 1588 / 2.0);
    EXPECT_EQ(panel->y, 30);
    auto sent = events_to("panel");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].event, "navigate");
    EXPECT_EQ(sent[0].payload, "{\"route\":\"settings\"}");
    EXPECT_EQ(sent[1].event, "panel_anchor");
    EXPECT_EQ(sent[1].payload, "{\"x\":null}");
}

TEST_F(PanelTrayTest, QuitDuringABlockShowsTheBlockInsteadOfExiting)
{
    start_block();
    on_tray_menu_event(shell(), "quit");
    EXPECT_FALSE(exit_status_.has_value());
    EXPECT_TRUE(panel_visible());
    auto sent = events_to("panel");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].payload, "{\"route\":\"blocked\"}");
}

TEST_F(PanelTrayTest, QuitWithoutABlockExitsWithZero)
{
    on_tray_menu_event(shell(), "open");
    EXPECT_TRUE(panel_visible());
    on_tray_menu_event(shell(), "unknown");
    EXPECT_FALSE(exit_status_.has_value());
    on_tray_menu_event(shell(), "quit");
    EXPECT_EQ(exit_status_, 0);
}

TEST_F(PanelTrayTest, AFlashIsExtendedWhileItRunsAndEndsOnTheNextStepAfterAnOpen)
{
    const auto t0 = clock_.monotonic_now();
    *shell().state.flash_until.lock() = t0 + std::chrono::seconds(6);
    EXPECT_FALSE(tray_flash_step(shell(), true));
    EXPECT_TRUE(tray_.info()->icon_blank);

    // A second flash 2 s later while one runs only moves the end: no second loop.
    clock_.advance(std::chrono::seconds(2));
    flash_tray(shell(), 6);
    EXPECT_EQ(*shell().state.flash_until.lock(), t0 + std::chrono::seconds(8));
    // A shorter one leaves it.
    flash_tray(shell(), 1);
    EXPECT_EQ(*shell().state.flash_until.lock(), t0 + std::chrono::seconds(8));

    EXPECT_FALSE(tray_flash_step(shell(), false));
    EXPECT_FALSE(tray_.info()->icon_blank);

    // Opening the panel ends the flash at its next step, on the template icon.
    on_tray_menu_event(shell(), "open");
    EXPECT_TRUE(tray_flash_step(shell(), true));
    auto info = tray_.info();
    EXPECT_FALSE(info->icon_blank);
    EXPECT_TRUE(info->icon_is_template);
    EXPECT_FALSE(shell().state.flash_until.lock()->has_value());
}

TEST_F(PanelTrayTest, AFlashLoopEndsOnTheNormalIcon)
{
    flash_tray(shell(), 6);
    // The loop runs on its own thread; the hand-moved clock lets it through at once.
    // It empties flash_until at the start of its last step and sets the icon after
    // that, so the icon is read only once the loop's thread has ended: taking the
    // shell down joins it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (shell().state.flash_until.lock()->has_value() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_FALSE(shell().state.flash_until.lock()->has_value());
    shell_.reset();
    auto info = tray_.info();
    EXPECT_FALSE(info->icon_blank);
    EXPECT_TRUE(info->icon_is_template);
}

// The engine sends a title only when it changed (EngineLoop's tests): each one
// it sends reaches the icon, the empty one too.
TEST_F(PanelTrayTest, TheEngineTitleReachesTheIcon)
{
    ShellTrayTitle title(shell());
    title.set_tray_title("24:59");
    EXPECT_EQ(tray_.info()->title, "24:59");
    ASSERT_TRUE(tray_.set_title("changed elsewhere"));
    title.set_tray_title("24:59");
    EXPECT_EQ(tray_.info()->title, "24:59");
    title.set_tray_title("");
    EXPECT_EQ(tray_.info()->title, "");
}

}  // namespace
}  // namespace tamsel::shell
