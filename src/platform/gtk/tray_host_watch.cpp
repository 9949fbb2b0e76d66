// The tray item's host: the StatusNotifierWatcher on the session bus, which the
// item registers with at start and again whenever a host starts; whether one
// shows the item now.

#include <gio/gio.h>

#include <mutex>
#include <string>

#include "base/log.hpp"
#include "platform/gtk/tray_item.hpp"

namespace tamsel::platform::gtk {

namespace {

constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";

}  // namespace

void TrayItem::watch_for_host()
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", WATCHER_NAME), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, BUS_CALL_TIMEOUT_MS, nullptr, &error);
    std::string owner;
    if (reply) {
        const gchar* name = nullptr;
        g_variant_get(reply, "(&s)", &name);
        owner = name;
        g_variant_unref(reply);
    } else {
        g_error_free(error);  // the name has no owner: no host runs
    }
    {
        std::lock_guard lock(mutex_);
        shown_by_host_ = !owner.empty();
    }
    if (owner.empty()) {
        log::warn(log::TARGET_SHELL,
                  "no tray host ({}) on the session bus: the tray icon is not shown", WATCHER_NAME);
    } else {
        // At once, not when the main loop next runs: the program's windows are
        // made before that, and the icon should not wait for them.
        register_with(owner);
    }
    // Registers again whenever a host starts (NameOwnerChanged of the watcher's
    // name); a host leaving is seen too.
    host_watch_ = g_bus_watch_name_on_connection(bus_, WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 on_host_appeared, on_host_vanished, this, nullptr);
}

void TrayItem::register_with(const std::string& owner)
{
    // The watch reports the host found at start once more: it was told already.
    if (owner == registered_with_) return;
    registered_with_ = owner;
    const std::string service = bus_name_.empty() ? ITEM_PATH : bus_name_;
    g_dbus_connection_call(bus_, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", service.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, BUS_CALL_TIMEOUT_MS, cancel_,
                           on_registered, this);
}

void TrayItem::on_host_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self)
{
    static_cast<TrayItem*>(self)->register_with(owner);
}

void TrayItem::on_host_vanished(GDBusConnection*, const gchar*, gpointer self)
{
    auto* tray = static_cast<TrayItem*>(self);
    tray->registered_with_.clear();
    tray->host_changed(false);
}

void TrayItem::on_registered(GObject* source, GAsyncResult* result, gpointer self)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        g_variant_unref(reply);
        static_cast<TrayItem*>(self)->host_changed(true);
        return;
    }
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        log::warn(log::TARGET_SHELL, "the tray host refused the tray icon: {}", error->message);
    g_error_free(error);
}

void TrayItem::host_changed(bool shown)
{
    {
        std::lock_guard lock(mutex_);
        if (shown_by_host_ == shown) return;
        shown_by_host_ = shown;
    }
    // At the warning's level: it takes back the warning that no host shows the icon.
    if (shown)
        log::warn(log::TARGET_SHELL, "a tray host ({}) came: the tray icon is shown", WATCHER_NAME);
    else
        log::warn(log::TARGET_SHELL, "the tray host ({}) left: the tray icon is not shown",
                  WATCHER_NAME);
    if (on_host_change_) on_host_change_(shown);
}

void TrayItem::on_host_change(std::function<void(bool shown)> handler)
{
    on_host_change_ = std::move(handler);
}

bool TrayItem::shown_by_host() const
{
    std::lock_guard lock(mutex_);
    return shown_by_host_;
}

}  // namespace tamsel::platform::gtk
