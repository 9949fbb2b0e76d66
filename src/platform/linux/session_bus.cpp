/*
 * Opens a private connection to the session bus. It looks up the session bus address, then
 * connects as an authenticating client registered on the message bus. The address is freed whether
 * or not the connection worked.
 */
#include "platform/linux/session_bus.hpp"

namespace tamsel::platform::linux_desktop {

Result<BusHandle> open_session_bus()
{
    GError* raw = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    ErrorHandle error(raw);
    if (address == nullptr) return fail("unavailable", "no session bus: " + error_text(raw));
    // Cleared so the connect call gets an empty error slot; the lookup's error, if any, stays
    // owned by its own handle.
    raw = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw);
    g_free(address);
    ErrorHandle connect_error(raw);
    if (bus == nullptr) return fail("unavailable", "session bus: " + error_text(raw));
    // The program decides when it ends, not the bus going away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    return BusHandle(bus);
}

}  // namespace tamsel::platform::linux_desktop
