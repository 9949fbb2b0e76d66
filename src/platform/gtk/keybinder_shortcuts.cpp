#include "platform/gtk/keybinder_shortcuts.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <keybinder.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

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
};

class KeybinderShortcuts final : public GlobalShortcuts {
public:
    ~KeybinderShortcuts() override
    {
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
        handler_ = std::move(handler);
        return {};
    }

    Result<void> register_shortcut(const Shortcut& shortcut) override
    {
        if (!handler_) return fail("unsupported", "global shortcuts are not started");
        auto accelerator = keybinder_accelerator(shortcut);
        if (!accelerator) return fail(accelerator.error());
        auto* binding = new Binding{this, shortcut};
        if (!keybinder_bind_full(accelerator->c_str(), &KeybinderShortcuts::on_key, binding,
                                 [](void* data) { delete static_cast<Binding*>(data); })) {
            delete binding;
            return fail("taken",
                        *accelerator + " is taken by another program or cannot be grabbed");
        }
        bound_.push_back(*accelerator);
        return {};
    }

private:
    static void on_key(const char*, void* data)
    {
        auto* binding = static_cast<Binding*>(data);
        binding->owner->handler_(binding->shortcut, KeyState::Pressed);
    }

    Handler handler_;
    std::vector<std::string> bound_;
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
