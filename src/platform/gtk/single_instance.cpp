/*
 * Keeps one program per session on top of GApplication. claim first tries hand_over, a single
 * message over the session bus. If that sends nothing, registration decides: a local primary
 * delivers its own link, and a remote one forwards the link as an open or an activation, then
 * flushes the bus. In the primary, the open and activate signals become link payloads (a compact
 * JSON array) or activations. Each is queued until listen or on_activate sets a handler, which
 * then gets the backlog at once.
 */
#include "platform/gtk/single_instance.hpp"

#include <gio/gio.h>

#include <vector>

#include "base/json_writer.hpp"

namespace tamsel::platform::gtk {
namespace {

// Where GApplication exports the application's interfaces for its id.
constexpr const char* APPLICATION_PATH = "/com/tamsel/desktop";

class GApplicationInstance final : public SingleInstance {
public:
    // HANDLES_OPEN lets a forwarded link arrive as the open signal. Both signals pass this object,
    // which the static handlers cast back.
    GApplicationInstance() : app_(g_application_new(APPLICATION_ID, G_APPLICATION_HANDLES_OPEN))
    {
        g_signal_connect(app_, "activate", G_CALLBACK(on_activate_signal), this);
        g_signal_connect(app_, "open", G_CALLBACK(on_open_signal), this);
    }
    ~GApplicationInstance() override { g_object_unref(app_); }

    Result<InstanceRole> claim(const std::optional<std::string>& link) override
    {
        // If the shortcut sends, no registration happens at all and this process never owns the
        // id.
        if (hand_over(link)) return InstanceRole::Forwarded;
        GError* error = nullptr;
        // A failed registration becomes an error result carrying GLib's message, or "unknown
        // error" when no GError was set.
        if (!g_application_register(app_, nullptr, &error)) {
            std::string text = error ? error->message : "unknown error";
            g_clear_error(&error);
            return fail("instance",
                        "could not register " + std::string(APPLICATION_ID) + ": " + text);
        }
        // Not remote means this process holds the id. Its own link goes through deliver_links, so
        // it waits in the queue until listen sets a handler.
        if (!g_application_get_is_remote(app_)) {
            if (link) deliver_links({*link});
            return InstanceRole::Primary;
        }
        if (link) {
            // The link travels as a GFile built from its URI, and the primary's open signal turns
            // it back into a URI string.
            GFile* file = g_file_new_for_uri(link->c_str());
            g_application_open(app_, &file, 1, "");
            g_object_unref(file);
        } else {
            g_application_activate(app_);
        }
        // The calls to the first process are queued on the bus connection: send
        // them before this process ends.
        if (GDBusConnection* bus = g_application_get_dbus_connection(app_))
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        return InstanceRole::Forwarded;
    }

    void listen(Handler handler) override
    {
        handler_ = std::move(handler);
        // Links that came before a handler are replayed in arrival order; exchange leaves the
        // queue empty.
        for (auto& payload : std::exchange(pending_links_, {})) handler_(payload);
    }

    void on_activate(std::function<void()> handler) override
    {
        activate_ = std::move(handler);
        // Held activations collapse into a single call: three early second starts give one
        // activation.
        if (std::exchange(pending_activations_, 0) > 0) activate_();
    }

private:
    // The quick way for a second start: when the id has an owner on the bus, one
    // message to it, without the round trips of registering. False when no bus
    // or no owner (the registration then decides, and settles a race of two
    // first starts).
    static bool hand_over(const std::optional<std::string>& link)
    {
        // Every failure is soft. No bus, or a NameHasOwner call that fails or passes its 1000 ms
        // timeout, leaves has_owner false, and the function returns false so that registration
        // decides.
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) return false;
        GVariant* owned = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", APPLICATION_ID), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
        gboolean has_owner = FALSE;
        if (owned) {
            g_variant_get(owned, "(b)", &has_owner);
            g_variant_unref(owned);
        }
        bool sent = false;
        if (has_owner) {
            // The call follows org.freedesktop.Application. Open takes (as a{sv}) with the one
            // URI, and Activate takes only (a{sv}); the platform-data dictionary is left empty.
            GDBusMessage* message = g_dbus_message_new_method_call(APPLICATION_ID, APPLICATION_PATH,
                                                                   "org.freedesktop.Application",
                                                                   link ? "Open" : "Activate");
            GVariantBuilder no_data;
            g_variant_builder_init(&no_data, G_VARIANT_TYPE("a{sv}"));
            if (link) {
                const char* uris[] = {link->c_str(), nullptr};
                g_dbus_message_set_body(
                    message, g_variant_new("(^as@a{sv})", uris, g_variant_builder_end(&no_data)));
            } else {
                g_dbus_message_set_body(message,
                                        g_variant_new("(@a{sv})", g_variant_builder_end(&no_data)));
            }
            // No reply is awaited. sent is true only if both the send and the flush succeed, so
            // the message has left before this process ends.
            g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
            sent = g_dbus_connection_send_message(bus, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                                  nullptr, nullptr) &&
                   g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            g_object_unref(message);
        }
        g_object_unref(bus);
        return sent;
    }

    // The link listener's payload: a JSON array of the addresses.
    void deliver_links(const std::vector<std::string>& uris)
    {
        json::Value list = json::Value::array();
        for (const auto& uri : uris) list.push(json::Value(uri));
        std::string payload = json::to_compact(list);
        if (handler_)
            handler_(payload);
        else
            pending_links_.push_back(std::move(payload));
    }

    static void on_activate_signal(GApplication*, gpointer data)
    {
        auto* self = static_cast<GApplicationInstance*>(data);
        if (self->activate_)
            self->activate_();
        else
            ++self->pending_activations_;
    }

    static void on_open_signal(GApplication*, GFile** files, gint count, gchar*, gpointer data)
    {
        std::vector<std::string> uris;
        for (gint i = 0; i < count; ++i) {
            char* uri = g_file_get_uri(files[i]);
            // A file without a URI is skipped, so the array can be shorter than count.
            if (uri) uris.emplace_back(uri);
            g_free(uri);
        }
        static_cast<GApplicationInstance*>(data)->deliver_links(uris);
    }

    GApplication* app_;
    Handler handler_;
    std::function<void()> activate_;
    std::vector<std::string> pending_links_;
    // Counts activate signals that arrived before on_activate set a handler.
    int pending_activations_ = 0;
};

}  // namespace

std::unique_ptr<SingleInstance> make_single_instance()
{
    return std::make_unique<GApplicationInstance>();
}

}  // namespace tamsel::platform::gtk
