#include "platform/gtk/x11_shortcuts.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "base/log.hpp"

// Last: Xlib's macros (Bool, Status) would change the project's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tamsel::platform::gtk {

namespace {

// The eight modifier bits of a key event's state (ShiftMask to Mod5Mask); the
// rest are buttons and the keyboard group.
constexpr unsigned MODIFIER_BITS = 0xff;

// Which modifier bits the keyboard's Super, Alt and lock keys set, as its
// modifier map has them now: Super is Mod4 and Alt Mod1 on most keyboards, not
// on all. Zero for a key the map lacks.
struct ModifierBits {
    unsigned super = 0;
    unsigned alt = 0;
    unsigned num_lock = 0;
    unsigned scroll_lock = 0;
};

ModifierBits modifier_bits(Display* display, GdkKeymap* keymap)
{
    ModifierBits bits;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) return bits;
    // A modifier named by keys in two rows is taken from the first: a shortcut
    // needs one bit to hold it.
    const auto note = [](unsigned& bit, int row) {
        if (bit == 0) bit = 1u << row;
    };
    for (int row = Mod1MapIndex; row <= Mod5MapIndex; ++row) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[row * map->max_keypermod + i];
            guint* keyvals = nullptr;
            gint count = 0;
            if (code == 0 ||
                !gdk_keymap_get_entries_for_keycode(keymap, code, nullptr, &keyvals, &count))
                continue;
            for (gint k = 0; k < count; ++k) {
                switch (keyvals[k]) {
                case GDK_KEY_Super_L:
                case GDK_KEY_Super_R: note(bits.super, row); break;
                case GDK_KEY_Alt_L:
                case GDK_KEY_Alt_R: note(bits.alt, row); break;
                case GDK_KEY_Num_Lock: note(bits.num_lock, row); break;
                case GDK_KEY_Scroll_Lock: note(bits.scroll_lock, row); break;
                default: break;
                }
            }
            g_free(keyvals);
        }
    }
    XFreeModifiermap(map);
    return bits;
}

// Where a shortcut is on the keyboard now: the keys that type its key, the
// modifier bits it needs held, and the lock bits (Caps, Num, Scroll Lock) a
// press of it may have on besides. No keys when the keyboard cannot type it.
struct Placement {
    std::vector<int> keycodes;
    unsigned required = 0;
    unsigned locks = 0;

    bool operator==(const Placement&) const = default;
};

Placement placement_of(GdkKeymap* keymap, guint keyval, uint8_t modifiers,
                       const ModifierBits& bits)
{
    Placement placement;
    if (modifiers & MOD_SHIFT) placement.required |= ShiftMask;
    if (modifiers & MOD_CONTROL) placement.required |= ControlMask;
    if (modifiers & MOD_ALT) {
        if (bits.alt == 0) return {};
        placement.required |= bits.alt;
    }
    if (modifiers & MOD_SUPER) {
        if (bits.super == 0) return {};
        placement.required |= bits.super;
    }
    placement.locks = (LockMask | bits.num_lock | bits.scroll_lock) & ~placement.required;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &count)) {
        for (gint i = 0; i < count; ++i) placement.keycodes.push_back(static_cast<int>(keys[i].keycode));
        g_free(keys);
    }
    std::sort(placement.keycodes.begin(), placement.keycodes.end());
    placement.keycodes.erase(std::unique(placement.keycodes.begin(), placement.keycodes.end()),
                             placement.keycodes.end());
    return placement;
}

// One passive grab on the root window: a key with exactly these modifiers.
struct KeyGrab {
    int keycode;
    unsigned modifiers;

    auto operator<=>(const KeyGrab&) const = default;
};

// The grabs that catch every press of a placed shortcut, whatever locks are on;
// in order.
std::vector<KeyGrab> grabs_for(const Placement& placement)
{
    std::vector<unsigned> lock_bits;
    for (unsigned bit = 1; bit <= MODIFIER_BITS; bit <<= 1)
        if (placement.locks & bit) lock_bits.push_back(bit);
    std::vector<KeyGrab> grabs;
    for (int keycode : placement.keycodes) {
        for (unsigned subset = 0; subset < (1u << lock_bits.size()); ++subset) {
            unsigned modifiers = placement.required;
            for (size_t i = 0; i < lock_bits.size(); ++i)
                if (subset & (1u << i)) modifiers |= lock_bits[i];
            grabs.push_back({keycode, modifiers});
        }
    }
    std::sort(grabs.begin(), grabs.end());
    return grabs;
}

std::vector<KeyGrab> difference(const std::vector<KeyGrab>& a, const std::vector<KeyGrab>& b)
{
    std::vector<KeyGrab> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

struct Binding {
    Shortcut shortcut;
    std::string accelerator;
    guint keyval = 0;
    Placement placement;
    std::vector<KeyGrab> grabs;  // held now
    // Its key is down: pressed and not released yet.
    bool held = false;
};

class X11Shortcuts final : public GlobalShortcuts {
public:
    ~X11Shortcuts() override
    {
        if (keymap_) g_signal_handler_disconnect(keymap_, keys_changed_);
        if (root_) gdk_window_remove_filter(root_, &X11Shortcuts::on_root_event, this);
        for (const auto& binding : bindings_) ungrab(binding.grabs);
        if (display_) gdk_display_flush(display_);
    }

    Result<void> start(Handler handler) override
    {
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
            return fail("unsupported", "global shortcuts need an X11 display");
        if (handler_) return fail("unsupported", "global shortcuts are started already");
        display_ = display;
        xdisplay_ = gdk_x11_display_get_xdisplay(display);
        // A key held down repeats: the display sends a press again and again,
        // with no release between them, until the key is let go. The releases
        // tell when a shortcut may act again.
        XkbSetDetectableAutoRepeat(xdisplay_, True, nullptr);
        root_ = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
        xroot_ = GDK_WINDOW_XID(root_);
        // The presses of a grabbed key and their releases come to the root
        // window.
        gdk_window_add_filter(root_, &X11Shortcuts::on_root_event, this);
        keymap_ = gdk_keymap_get_for_display(display);
        keys_changed_ = g_signal_connect(
            keymap_, "keys-changed",
            G_CALLBACK(+[](GdkKeymap*, gpointer self) {
                static_cast<X11Shortcuts*>(self)->follow_keyboard();
            }),
            this);
        handler_ = std::move(handler);
        return {};
    }

    Result<void> register_shortcut(const Shortcut& shortcut) override
    {
        if (!handler_) return fail("unsupported", "global shortcuts are not started");
        auto accelerator = shortcut_accelerator(shortcut);
        if (!accelerator) return fail(accelerator.error());
        Binding binding{shortcut, *accelerator, 0, {}, {}, false};
        // The key's own character names its key value: "N", "7".
        binding.keyval =
            gdk_keyval_to_lower(gdk_keyval_from_name(std::string(1, shortcut.key.back()).c_str()));
        binding.placement = placement_of(keymap_, binding.keyval, shortcut.modifiers,
                                         modifier_bits(xdisplay_, keymap_));
        const auto grabs = grabs_for(binding.placement);
        if (grabs.empty() || !grab(grabs))
            return fail("taken", *accelerator + " is taken by another program or cannot be grabbed");
        binding.grabs = grabs;
        bindings_.push_back(std::move(binding));
        return {};
    }

private:
    // GDK's notice that the keyboard's keys may have moved: another keyboard
    // starts typing, the layout is set (again). A shortcut whose keys or
    // modifiers moved is grabbed on the new ones before it is let go on the old
    // ones, so a press in between finds one of them grabbed; one that stayed
    // keeps its grabs untouched.
    void follow_keyboard()
    {
        const ModifierBits bits = modifier_bits(xdisplay_, keymap_);
        for (auto& binding : bindings_) {
            Placement now = placement_of(keymap_, binding.keyval, binding.shortcut.modifiers, bits);
            auto wanted = grabs_for(now);
            if (wanted != binding.grabs) {
                const auto added = difference(wanted, binding.grabs);
                if (!added.empty() && !grab(added)) {
                    log::warn(log::TARGET_SHORTCUTS,
                              "{} is taken by another program on the keyboard's new keys",
                              binding.accelerator);
                    wanted = difference(wanted, added);
                }
                ungrab(difference(binding.grabs, wanted));
                binding.grabs = std::move(wanted);
            }
            // A release of a key that typed it before would not come.
            if (now.keycodes != binding.placement.keycodes) binding.held = false;
            binding.placement = std::move(now);
        }
        gdk_display_flush(display_);
    }

    // Takes every one of `grabs`; false, with none of them kept, when another
    // program holds one.
    bool grab(const std::vector<KeyGrab>& grabs)
    {
        gdk_x11_display_error_trap_push(display_);
        for (const auto& g : grabs)
            XGrabKey(xdisplay_, g.keycode, g.modifiers, xroot_, False, GrabModeAsync, GrabModeAsync);
        // Waits for the server's answer to them.
        if (gdk_x11_display_error_trap_pop(display_) == 0) return true;
        ungrab(grabs);
        return false;
    }

    void ungrab(const std::vector<KeyGrab>& grabs)
    {
        gdk_x11_display_error_trap_push(display_);
        for (const auto& g : grabs) XUngrabKey(xdisplay_, g.keycode, g.modifiers, xroot_);
        gdk_x11_display_error_trap_pop_ignored(display_);
    }

    static GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer self)
    {
        const auto* event = static_cast<const XEvent*>(native);
        if (event->type == KeyPress)
            static_cast<X11Shortcuts*>(self)->on_press(event->xkey);
        else if (event->type == KeyRelease)
            static_cast<X11Shortcuts*>(self)->on_release(event->xkey);
        return GDK_FILTER_CONTINUE;
    }

    static bool types(const Binding& binding, unsigned keycode)
    {
        const auto& codes = binding.placement.keycodes;
        return std::find(codes.begin(), codes.end(), static_cast<int>(keycode)) != codes.end();
    }

    void on_press(const XKeyEvent& key)
    {
        for (auto& binding : bindings_) {
            const Placement& placement = binding.placement;
            if (!types(binding, key.keycode) ||
                (key.state & MODIFIER_BITS & ~placement.locks) != placement.required)
                continue;
            // One press of a shortcut is one action: the repeats of its key
            // held down are not (they would open and close the panel over and
            // over).
            if (binding.held) return;
            binding.held = true;
            const Shortcut pressed = binding.shortcut;
            handler_(pressed, KeyState::Pressed);
            return;
        }
    }

    void on_release(const XKeyEvent& key)
    {
        for (auto& binding : bindings_)
            if (types(binding, key.keycode)) binding.held = false;
    }

    Handler handler_;
    GdkDisplay* display_ = nullptr;
    Display* xdisplay_ = nullptr;
    GdkWindow* root_ = nullptr;
    Window xroot_ = 0;
    GdkKeymap* keymap_ = nullptr;
    gulong keys_changed_ = 0;
    std::vector<Binding> bindings_;
};

}  // namespace

Result<std::string> shortcut_accelerator(const Shortcut& shortcut)
{
    std::string key;
    if (shortcut.key.size() == 4 && shortcut.key.starts_with("Key") &&
        std::isupper(static_cast<unsigned char>(shortcut.key[3])))
        key = shortcut.key.substr(3);
    else if (shortcut.key.size() == 6 && shortcut.key.starts_with("Digit") &&
             std::isdigit(static_cast<unsigned char>(shortcut.key[5])))
        key = shortcut.key.substr(5);
    else
        return fail("invalid", "no key for the code " + shortcut.key);
    std::string accelerator;
    if (shortcut.modifiers & MOD_SUPER) accelerator += "<Super>";
    if (shortcut.modifiers & MOD_CONTROL) accelerator += "<Control>";
    if (shortcut.modifiers & MOD_ALT) accelerator += "<Alt>";
    if (shortcut.modifiers & MOD_SHIFT) accelerator += "<Shift>";
    return accelerator + key;
}

std::unique_ptr<GlobalShortcuts> make_x11_shortcuts()
{
    return std::make_unique<X11Shortcuts>();
}

}  // namespace tamsel::platform::gtk
