#include "platform/gtk/keybinder_shortcuts.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <keybinder.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

// Last: Xlib's macros (Bool, Status) would change the project's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace tamsel::platform::gtk {

namespace {

// keybinder warns on its own when a key cannot be grabbed; the program says so
// itself, naming the shortcut, so that warning is left out. Every other
// message goes on to the default handler.
void quiet_keybinder_failures()
{
    static const bool installed = [] {
        g_log_set_handler(
            nullptr, G_LOG_LEVEL_WARNING,
            [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
                const std::string_view text = message ? message : "";
                if (text.starts_with("Binding '") && text.ends_with("' failed!")) return;
                g_log_default_handler(domain, level, message, nullptr);
            },
            nullptr);
        return true;
    }();
    (void)installed;
}

struct Binding {
    class KeybinderShortcuts* owner;
    Shortcut shortcut;
    // The hardware keys of the shortcut's key, and whether it is down: pressed
    // and not released yet.
    std::vector<guint> keycodes;
    bool held = false;
};

// The hardware key codes that type `key` ("N", "7") on this keyboard.
std::vector<guint> keycodes_of(const std::string& key)
{
    std::vector<guint> out;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    const guint keyval = gdk_keyval_from_name(key.c_str());
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    if (keyval != GDK_KEY_VoidSymbol &&
        gdk_keymap_get_entries_for_keyval(keymap, gdk_keyval_to_lower(keyval), &keys, &count)) {
        for (gint i = 0; i < count; ++i) out.push_back(keys[i].keycode);
        g_free(keys);
    }
    return out;
}

class KeybinderShortcuts final : public GlobalShortcuts {
public:
    ~KeybinderShortcuts() override
    {
        if (root_) gdk_window_remove_filter(root_, &KeybinderShortcuts::on_root_event, this);
        for (const auto& accelerator : bound_) keybinder_unbind_all(accelerator.c_str());
    }

    Result<void> start(Handler handler) override
    {
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
            return fail("unsupported", "global shortcuts need an X11 display");
        keybinder_init();
        quiet_keybinder_failures();
        if (!keybinder_supported())
            return fail("unsupported", "this display does not let programs grab keys");
        // A key held down repeats: the display sends a press again and again,
        // with no release between them, until the key is let go. The releases
        // tell when a shortcut may act again.
        XkbSetDetectableAutoRepeat(gdk_x11_display_get_xdisplay(display), True, nullptr);
        root_ = gdk_get_default_root_window();
        gdk_window_add_filter(root_, &KeybinderShortcuts::on_root_event, this);
        handler_ = std::move(handler);
        return {};
    }

    Result<void> register_shortcut(const Shortcut& shortcut) override
    {
        if (!handler_) return fail("unsupported", "global shortcuts are not started");
        auto accelerator = keybinder_accelerator(shortcut);
        if (!accelerator) return fail(accelerator.error());
        auto* binding = new Binding{this, shortcut, keycodes_of(accelerator->substr(
                                                        accelerator->rfind('>') + 1)),
                                    false};
        if (!keybinder_bind_full(accelerator->c_str(), &KeybinderShortcuts::on_key, binding,
                                 [](void* data) {
                                     auto* gone = static_cast<Binding*>(data);
                                     auto& list = gone->owner->bindings_;
                                     list.erase(std::remove(list.begin(), list.end(), gone),
                                                list.end());
                                     delete gone;
                                 })) {
            delete binding;
            return fail("taken",
                        *accelerator + " is taken by another program or cannot be grabbed");
        }
        bindings_.push_back(binding);
        bound_.push_back(*accelerator);
        return {};
    }

private:
    // One press of a shortcut is one action: the repeats of its key held down
    // are not (they would open and close the panel over and over).
    static void on_key(const char*, void* data)
    {
        auto* binding = static_cast<Binding*>(data);
        if (binding->held) return;
        // A key this keyboard cannot type has no release to wait for.
        binding->held = !binding->keycodes.empty();
        binding->owner->handler_(binding->shortcut, KeyState::Pressed);
    }

    static GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer self)
    {
        const auto* event = static_cast<const XEvent*>(native);
        if (event->type != KeyRelease) return GDK_FILTER_CONTINUE;
        for (Binding* binding : static_cast<KeybinderShortcuts*>(self)->bindings_) {
            const auto& codes = binding->keycodes;
            if (std::find(codes.begin(), codes.end(), event->xkey.keycode) != codes.end())
                binding->held = false;
        }
        return GDK_FILTER_CONTINUE;
    }

    Handler handler_;
    GdkWindow* root_ = nullptr;
    std::vector<std::string> bound_;
    std::vector<Binding*> bindings_;  // Owned by keybinder; leave through its destroy notify.
};

}  // namespace

Result<std::string> keybinder_accelerator(const Shortcut& shortcut)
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

std::unique_ptr<GlobalShortcuts> make_keybinder_shortcuts()
{
    return std::make_unique<KeybinderShortcuts>();
}

}  // namespace tamsel::platform::gtk
