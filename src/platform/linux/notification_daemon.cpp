/*
 * Asks the session's notification daemon two things over D-Bus, each blocking up to the given
 * wait: whether it answers GetServerInformation, and what its Inhibited property holds. Both go
 * through one helper. It makes a synchronous call to the daemon's well-known name and path and
 * returns the reply as an owned handle, or null on any failure.
 */
#include "platform/linux/notification_daemon.hpp"

#include "platform/linux/gio_handles.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

VariantHandle call(GDBusConnection* bus, const char* interface, const char* method,
                   GVariant* parameters, const GVariantType* reply_type,
                   std::chrono::milliseconds wait)
{
    if (bus == nullptr) {
        // With no bus the call never consumes the parameters, so a floating variant built by
        // g_variant_new is sunk and released here rather than leaked.
        if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
        return nullptr;
    }
    return VariantHandle(g_dbus_connection_call_sync(
        bus, NOTIFICATIONS_NAME, NOTIFICATIONS_PATH, interface, method, parameters, reply_type,
        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(wait.count()), nullptr, nullptr));
}

}  // namespace

bool notification_daemon_answers(GDBusConnection* bus, std::chrono::milliseconds wait)
{
    return call(bus, NOTIFICATIONS_INTERFACE, "GetServerInformation", nullptr,
                G_VARIANT_TYPE("(ssss)"), wait) != nullptr;
}

std::optional<bool> notifications_inhibited(GDBusConnection* bus, std::chrono::milliseconds wait)
{
    auto reply = call(bus, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", NOTIFICATIONS_INTERFACE, "Inhibited"),
                      G_VARIANT_TYPE("(v)"), wait);
    if (!reply) return std::nullopt;
    GVariant* boxed = nullptr;
    g_variant_get(reply.get(), "(v)", &boxed);
    // The "v" unpacking hands back a new reference; the handle releases it on every return below.
    VariantHandle value(boxed);
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
    return g_variant_get_boolean(value.get()) != FALSE;
}

}  // namespace tamsel::platform::linux_desktop
