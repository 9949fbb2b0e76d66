// Global shortcuts grabbed on an Xvfb display, pressed with xdotool or the test's own keyboard.

#include "platform/gtk/x11_shortcuts.hpp"

#include <dlfcn.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "desktop_session.hpp"
#include "support/testing.hpp"

// Last: Xlib's macros (Bool, Status) would change the project's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tamsel::platform::gtk {
namespace {

// What runs right after every key grab the program drops (see XUngrabKey below).
std::function<void(Display*)> after_ungrab;

using namespace std::chrono_literals;

const Shortcut OPEN{MOD_SUPER | MOD_ALT, "KeyN"};
const Shortcut FOCUS{MOD_SUPER | MOD_ALT, "KeyF"};
const Shortcut ADD_TASK{MOD_SUPER | MOD_ALT, "KeyT"};

TEST(X11Shortcuts, AcceleratorsForTheKeyCodes)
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
        auto accelerator = shortcut_accelerator(c.shortcut);
        if (c.accelerator)
            EXPECT_EQ(accelerator.value(), c.accelerator);
        else
            EXPECT_FALSE(accelerator);
    }
}

class X11ShortcutsTest : public ::testing::Test {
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

TEST_F(X11ShortcutsTest, TheRegisteredShortcutsReachTheHandler)
{
    auto shortcuts = make_x11_shortcuts();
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

TEST_F(X11ShortcutsTest, AShortcutHeldDownActsOnceUntilItsKeyIsReleased)
{
    auto shortcuts = make_x11_shortcuts();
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

TEST_F(X11ShortcutsTest, AShortcutAnotherProgramHoldsCannotBeRegistered)
{
    // Another client grabs Super+Alt+T first.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XGrabKey(other, XKeysymToKeycode(other, XK_t), Mod4Mask | Mod1Mask, DefaultRootWindow(other),
             True, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    auto shortcuts = make_x11_shortcuts();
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

// Presses a shortcut while the program answers a keymap notice, the notice GDK
// sends whenever the keyboard's keys may have moved (another keyboard types, the
// layout is set again): right after each key grab the program drops then, once
// that reached the server, or else once at the end of the answer. The presses
// come from a keyboard of the test's own, as a second keyboard's would.
class KeymapNoticeTest : public X11ShortcutsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display_.ready());
        keyboard_ = XOpenDisplay(nullptr);
        ASSERT_NE(keyboard_, nullptr);
        // The first key of a keyboard is a keymap notice of its own: typed before
        // the program connects, the notices are the test's alone.
        XTestFakeKeyEvent(keyboard_, XKeysymToKeycode(keyboard_, XK_Shift_L), True, CurrentTime);
        XTestFakeKeyEvent(keyboard_, XKeysymToKeycode(keyboard_, XK_Shift_L), False, CurrentTime);
        XSync(keyboard_, False);
        X11ShortcutsTest::SetUp();
        if (HasFatalFailure()) return;
        keymap_ = gdk_keymap_get_for_display(gdk_display_get_default());
        // Connected before the shortcuts start, this runs before their answer;
        // the one connected after, after it.
        before_ = g_signal_connect(keymap_, "keys-changed", G_CALLBACK(+[](GdkKeymap*, gpointer self) {
                                       auto* test = static_cast<KeymapNoticeTest*>(self);
                                       test->answering_ = true;
                                       test->pressed_in_answer_ = false;
                                   }),
                                   this);
        shortcuts_ = make_x11_shortcuts();
        ASSERT_OK(shortcuts_->start([this](const Shortcut& s, KeyState) { seen_.emplace_back(s, KeyState::Pressed); }));
        for (const auto& s : {OPEN, FOCUS, ADD_TASK}) ASSERT_OK(shortcuts_->register_shortcut(s));
        after_ = g_signal_connect(keymap_, "keys-changed", G_CALLBACK(+[](GdkKeymap*, gpointer self) {
                                      auto* test = static_cast<KeymapNoticeTest*>(self);
                                      if (!test->pressed_in_answer_) test->press_open();
                                      test->answering_ = false;
                                      test->answered_with_n_on_ = test->key_of(GDK_KEY_n);
                                  }),
                                  this);
        after_ungrab = [this](Display* program) {
            if (!answering_) return;
            XSync(program, False);
            press_open();
            pressed_in_answer_ = true;
        };
    }

    void TearDown() override
    {
        after_ungrab = nullptr;
        if (keymap_) {
            g_signal_handler_disconnect(keymap_, before_);
            g_signal_handler_disconnect(keymap_, after_);
        }
        shortcuts_.reset();
        if (keyboard_) XCloseDisplay(keyboard_);
    }

    // The key that types `keyval` now, as the program's keymap tells.
    KeyCode key_of(guint keyval) const
    {
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        if (!gdk_keymap_get_entries_for_keyval(keymap_, keyval, &keys, &count)) return 0;
        const auto code = static_cast<KeyCode>(keys[0].keycode);
        g_free(keys);
        return code;
    }

    // Presses and releases Super+Alt+`key` on the test's keyboard; the server
    // has them when it returns.
    void press_with_super_alt(KeyCode key)
    {
        const KeyCode super = XKeysymToKeycode(keyboard_, XK_Super_L);
        const KeyCode alt = XKeysymToKeycode(keyboard_, XK_Alt_L);
        for (KeyCode k : {super, alt, key}) XTestFakeKeyEvent(keyboard_, k, True, CurrentTime);
        for (KeyCode k : {key, alt, super}) XTestFakeKeyEvent(keyboard_, k, False, CurrentTime);
        XSync(keyboard_, False);
    }

    // The open shortcut on whichever key types N now; counted.
    void press_open()
    {
        const KeyCode n = key_of(GDK_KEY_n);
        if (n == 0) {
            ADD_FAILURE() << "no key types N";
            return;
        }
        press_with_super_alt(n);
        ++pressed_;
    }

    // Runs GTK's loop until the handler saw every counted press and `also`
    // holds; false when that did not come within the deadline.
    bool seen_every_press(const std::function<bool()>& also = [] { return true; })
    {
        const auto deadline = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
        while ((seen_.size() < pressed_ || !also()) && std::chrono::steady_clock::now() < deadline) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            std::this_thread::sleep_for(5ms);
        }
        return seen_.size() >= pressed_ && also();
    }

    Display* keyboard_ = nullptr;
    GdkKeymap* keymap_ = nullptr;
    gulong before_ = 0;
    gulong after_ = 0;
    std::unique_ptr<GlobalShortcuts> shortcuts_;
    bool answering_ = false;
    bool pressed_in_answer_ = false;
    KeyCode answered_with_n_on_ = 0;  // at the end of the last answer
    size_t pressed_ = 0;
};

TEST_F(KeymapNoticeTest, AShortcutPressedWhileTheProgramAnswersAKeymapNoticeActs)
{
    press_open();
    ASSERT_TRUE(seen_every_press());
    // A notice where no key moved, as GDK sends it for a keyboard that starts
    // typing.
    g_signal_emit_by_name(keymap_, "keys-changed");
    ASSERT_TRUE(seen_every_press()) << seen_.size() << " of " << pressed_ << " presses acted";
    EXPECT_EQ(seen_.size(), pressed_);
    for (const auto& [shortcut, state] : seen_) EXPECT_EQ(shortcut, OPEN);
}

TEST_F(KeymapNoticeTest, AShortcutWhoseKeyMovedActsOnItsNewKeyOnly)
{
    press_open();
    ASSERT_TRUE(seen_every_press());
    // N and X change places.
    const KeyCode n = XKeysymToKeycode(keyboard_, XK_n);
    const KeyCode x = XKeysymToKeycode(keyboard_, XK_x);
    ASSERT_NE(n, x);
    {
        // In one change, so that N always has a key.
        const KeyCode low = std::min(n, x);
        const int count = std::abs(n - x) + 1;
        int per_key = 0;
        KeySym* syms = XGetKeyboardMapping(keyboard_, low, count, &per_key);
        ASSERT_NE(syms, nullptr);
        std::swap_ranges(syms + (n - low) * per_key, syms + (n - low + 1) * per_key,
                         syms + (x - low) * per_key);
        XChangeKeyboardMapping(keyboard_, low, per_key, syms, count);
        XFree(syms);
        XSync(keyboard_, False);
    }
    // The program got the notice of the move, and the presses made while it
    // answered it acted.
    ASSERT_TRUE(seen_every_press([&] { return answered_with_n_on_ == x; }))
        << seen_.size() << " of " << pressed_ << " presses acted; N on key "
        << int{answered_with_n_on_} << " at the last notice, moved to " << int{x};
    // N's old key types X now: with the shortcut still grabbed there, its press
    // would come before the shortcut pressed after it.
    press_with_super_alt(n);
    press_with_super_alt(XKeysymToKeycode(keyboard_, XK_f));
    ++pressed_;
    ASSERT_TRUE(seen_every_press());
    EXPECT_EQ(seen_.back().first, FOCUS);
    ASSERT_EQ(seen_.size(), pressed_);
    for (size_t i = 0; i + 1 < seen_.size(); ++i) EXPECT_EQ(seen_[i].first, OPEN);
}

}  // namespace
}  // namespace tamsel::platform::gtk

// The test binary's own, in front of Xlib's: the key grabs the shortcuts drop
// go through it, and after_ungrab runs once the drop is made.
extern "C" int XUngrabKey(Display* display, int keycode, unsigned int modifiers, Window window)
{
    using Real = int (*)(Display*, int, unsigned int, Window);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XUngrabKey"));
    const int result = real(display, keycode, modifiers, window);
    if (tamsel::platform::gtk::after_ungrab) tamsel::platform::gtk::after_ungrab(display);
    return result;
}
