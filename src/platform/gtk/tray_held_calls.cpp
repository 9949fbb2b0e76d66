// What the tray item holds back until it can answer: a host's click or a menu
// entry chosen before the program took the item over, and the host's property
// reads until the menu those properties name is on the bus.

#include <gio/gio.h>

#include <utility>
#include <vector>

#include "base/log.hpp"
#include "platform/gtk/tray_item.hpp"

namespace tamsel::platform::gtk {

namespace {

constexpr const char* MENU_INTERFACE_XML =
    "<node><interface name='com.canonical.dbusmenu'/></node>";
// How often a held property call looks whether the menu is on the bus, and how
// long it waits for it at most: the menu server fails only with the bus itself.
constexpr guint MENU_LOOK_MS = 10;
constexpr gint64 MENU_WAIT_US = 10'000'000;

// Whether the menu's object serves its interface on the connection: registering
// a second one there fails exactly then. The stand-in is gone again at once.
bool menu_on_bus(GDBusConnection* bus)
{
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(MENU_INTERFACE_XML, nullptr);
    static const GDBusInterfaceVTable no_calls{};
    GError* error = nullptr;
    const guint id = g_dbus_connection_register_object(bus, MENU_PATH, node->interfaces[0],
                                                       &no_calls, nullptr, nullptr, &error);
    if (id) {
        g_dbus_connection_unregister_object(bus, id);
        return false;
    }
    const bool taken = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_EXISTS);
    g_error_free(error);
    return taken;
}

}  // namespace

gboolean TrayItem::on_held_calls(gpointer self)
{
    auto* tray = static_cast<TrayItem*>(self);
    tray->held_source_ = 0;
    tray->hand_over_held_calls();
    return G_SOURCE_REMOVE;
}

void TrayItem::hand_over_held_calls()
{
    for (const HeldCall& call : std::exchange(held_calls_, {})) {
        if (call.method == "Activate")
            clicked(call.x, call.y);
        else if (call.method == "ContextMenu")
            pop_up_menu(call.x, call.y);
        else
            chose(call.id);
    }
}

void TrayItem::properties_call(GDBusMethodInvocation* invocation)
{
    // The host is told of the item at once, and reads the Menu property and then
    // the menu at that path. The menu server puts the menu on the bus only once
    // GIO's worker thread has looked the bus up for it and the main context has
    // handled the answer, which on a busy machine comes after the host's call:
    // the properties wait for the menu, so a host never finds a path without one.
    if (properties_wait_ && menu_on_bus(bus_)) properties_wait_ = false;
    if (!properties_wait_) {
        answer_properties(invocation);
        return;
    }
    held_.push_back(invocation);
    if (!menu_look_) {
        menu_look_since_ = g_get_monotonic_time();
        menu_look_ = g_timeout_add(MENU_LOOK_MS, on_menu_look, this);
    }
}

gboolean TrayItem::on_menu_look(gpointer self)
{
    auto* tray = static_cast<TrayItem*>(self);
    if (!menu_on_bus(tray->bus_)) {
        if (g_get_monotonic_time() - tray->menu_look_since_ < MENU_WAIT_US)
            return G_SOURCE_CONTINUE;
        log::warn(log::TARGET_SHELL,
                  "the tray menu is not on the session bus: the icon goes without");
    }
    tray->properties_wait_ = false;
    tray->menu_look_ = 0;
    std::vector<GDBusMethodInvocation*> held;
    held.swap(tray->held_);
    for (GDBusMethodInvocation* invocation : held) tray->answer_properties(invocation);
    return G_SOURCE_REMOVE;
}

}  // namespace tamsel::platform::gtk
