// Global shortcuts grabbed on an Xvfb display and pressed with xdotool.

#include "platform/gtk/keybinder_shortcuts.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "desktop_session.hpp"
#include "support/testing.hpp"

// Last: Xlib's macros (Bool, Status) would change the project's headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tamsel::platform::gtk {
namespace {

using namespace std::chrono_literals;

const Shortcut OPEN{MOD_SUPER | MOD_ALT, "KeyN"};
const Shortcut FOCUS{MOD_SUPER | MOD_ALT, "KeyF"};
const Shortcut ADD_TASK{MOD_SUPER | MOD_ALT, "KeyT"};

TEST(KeybinderShortcuts, AcceleratorsForTheKeyCodes)
{
    struct Case {
        Shortcut shortcut;
        const char* accelerator;  // none: refused
    } cases[] = {
        {OPEN, "<Super><Alt>N"},
        {{MOD_SUPER | MOD_ALT | MOD_SHIFT | MOD_CONTROL, "KeyT"}, "<Super><Control><Alt><Shift>T"},
        {{MOD_CONTROL, "Digit7"}, "<Control>7"},
        {{MOD_ALT, "Keyn"}, nullptr},
        {{MOD_ALT, "Escape"}, nullptr},
        {{MOD_ALT, ""}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortcut.key);
        auto accelerator = keybinder_accelerator(c.shortcut);
        if (c.accelerator)
            EXPECT_EQ(accelerator.value(), c.accelerator);
        else
            EXPECT_FALSE(accelerator);
    }
}

class KeybinderShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display_.ready());
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }

    // Presses and releases the keys as a user would; `how` "keydown" or "keyup"
    // only presses or only releases them.
    static void press(const char* keys, const char* how = "key")
    {
        tamsel::testing::ChildProcess xdotool({"/usr/bin/xdotool", how, keys});
        ASSERT_EQ(xdotool.wait(), 0);
    }

    // Runs GTK's loop until the handler saw `count` presses in all; false when
    // they did not come within the deadline.
    bool seen(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
        while (seen_.size() < count && std::chrono::steady_clock::now() < deadline) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(5ms);
        }
        return seen_.size() >= count;
    }

    tamsel::testing::PrivateDisplay display_;
    std::vector<std::pair<Shortcut, KeyState>> seen_;
};

// What `run` writes to standard error.
std::string standard_error_of(const std::function<void()>& run)
{
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* capture = std::tmpfile();
    dup2(fileno(capture), 2);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::rewind(capture);
    std::string out;
    for (int c; (c = std::fgetc(capture)) != EOF;) out += static_cast<char>(c);
    std::fclose(capture);
    return out;
}

TEST_F(KeybinderShortcutsTest, TheRegisteredShortcutsReachTheHandler)
{
    auto shortcuts = make_keybinder_shortcuts();
    EXPECT_FALSE(shortcuts->register_shortcut(OPEN));  // not started
    ASSERT_OK(
        shortcuts->start([this](const Shortcut& s, KeyState k) { seen_.emplace_back(s, k); }));
    for (const auto& s : {OPEN, FOCUS, ADD_TASK}) ASSERT_OK(shortcuts->register_shortcut(s));

    press("super+alt+f");
    ASSERT_TRUE(seen(1));
    press("super+alt+n");
    ASSERT_TRUE(seen(2));
    // Keys that are no shortcut and a shortcut with one modifier more, between
    // two that are: the display hands the keys over in the order pressed, so a
    // wrong one reaching the handler would come before the last.
    press("super+alt+t");
    press("super+n");
    press("super+alt+shift+t");
    press("super+alt+f");
    ASSERT_TRUE(seen(4));
    ASSERT_EQ(seen_.size(), 4u);
    EXPECT_EQ(seen_[0].first, FOCUS);
    EXPECT_EQ(seen_[1].first, OPEN);
    EXPECT_EQ(seen_[2].first, ADD_TASK);
    EXPECT_EQ(seen_[3].first, FOCUS);
    for (const auto& [shortcut, state] : seen_) EXPECT_EQ(state, KeyState::Pressed);
}

TEST_F(KeybinderShortcutsTest, AShortcutHeldDownActsOnceUntilItsKeyIsReleased)
{
    auto shortcuts = make_keybinder_shortcuts();
    ASSERT_OK(
        shortcuts->start([this](const Shortcut& s, KeyState k) { seen_.emplace_back(s, k); }));
    for (const auto& s : {OPEN, FOCUS}) ASSERT_OK(shortcuts->register_shortcut(s));

    press("super+alt+n", "keydown");
    ASSERT_TRUE(seen(1));
    // A key held down repeats: a press of a key that is down is what the display
    // sends then, as often as the keyboard repeats.
    press("n", "keydown");
    press("n", "keydown");
    press("super+alt+n", "keyup");
    // Another shortcut after them: a repeat that reached the handler came before it.
    press("super+alt+f");
    ASSERT_TRUE(seen(2));
    // Let go, the shortcut acts again.
    press("super+alt+n");
    ASSERT_TRUE(seen(3));
    ASSERT_EQ(seen_.size(), 3u);
    EXPECT_EQ(seen_[0].first, OPEN);
    EXPECT_EQ(seen_[1].first, FOCUS);
    EXPECT_EQ(seen_[2].first, OPEN);
}

TEST_F(KeybinderShortcutsTest, AShortcutAnotherProgramHoldsCannotBeRegistered)
{
    // Another client grabs Super+Alt+T first.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XGrabKey(other, XKeysymToKeycode(other, XK_t), Mod4Mask | Mod1Mask, DefaultRootWindow(other),
             True, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    auto shortcuts = make_keybinder_shortcuts();
    ASSERT_OK(
        shortcuts->start([this](const Shortcut& s, KeyState k) { seen_.emplace_back(s, k); }));
    EXPECT_OK(shortcuts->register_shortcut(OPEN));
    Result<void> taken;
    // The failure is the caller's to tell; nothing else is printed beside it.
    const std::string printed = standard_error_of([&] { taken = shortcuts->register_shortcut(ADD_TASK); });
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().code, "taken");
    EXPECT_EQ(printed, "");
    // The one that was registered still works.
    press("super+alt+n");
    ASSERT_TRUE(seen(1));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].first, OPEN);
    XCloseDisplay(other);
}

}  // namespace
}  // namespace tamsel::platform::gtk
