// The tray item on the bus: its description (org.kde.StatusNotifierItem), its
// object and well-known name, its signals, and the answers to the host's calls
// and property reads.

#include <gio/gio.h>
#include <unistd.h>

#include <string>

#include "platform/gtk/tray_item.hpp"

namespace tamsel::platform::gtk {

namespace {

constexpr const char* ITEM_INTERFACE = "org.kde.StatusNotifierItem";
constexpr const char* ITEM_ID = "tamsel";
// Calls on this interface reach on_method because the vtable has no property getter, and on_method
// sends them to properties_call instead of method.
constexpr const char* PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";
// The bus's RequestName flag: fail at once instead of waiting in a queue.
constexpr guint32 NAME_DO_NOT_QUEUE = 4;
// RequestName's reply when the caller now owns the name; any other reply leaves bus_name_ empty.
constexpr guint32 NAME_PRIMARY_OWNER = 1;

// Parsed by export_item, where interfaces[0] is this one interface; its property list also drives
// GetAll in answer_properties.
constexpr const char* ITEM_XML = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)xml";

}  // namespace

// Needs bus_ set. Registers the item object, then tries for a well-known name. Only a bad
// description or a refused object fail; a refused name just leaves bus_name_ empty, so
// register_with hands the host ITEM_PATH instead.
Result<void> TrayItem::export_item()
{
    GError* error = nullptr;
    node_ = g_dbus_node_info_new_for_xml(ITEM_XML, &error);
    if (!node_) return fail(glib_error(error, "tray item description"));
    // Without a getter, the property calls come to on_method, which can hold them.
    static const GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
    // The handler receives this as self, so the item must stay alive while object_id_ is
    // registered.
    object_id_ = g_dbus_connection_register_object(bus_, ITEM_PATH, node_->interfaces[0], &vtable,
                                                   this, nullptr, &error);
    if (!object_id_) return fail(glib_error(error, "tray item on the bus"));

    // Hosts know items by a well-known name; when the bus refuses it, the
    // object path alone names the item on our connection.
    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    // Synchronous, so bus_name_ is settled before export_item returns; for pid 4242 the name asked
    // for is org.kde.StatusNotifierItem-4242-1.
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name.c_str(), NAME_DO_NOT_QUEUE),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, BUS_CALL_TIMEOUT_MS, nullptr, &error);
    if (reply) {
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        if (answer == NAME_PRIMARY_OWNER) bus_name_ = name;
    } else {
        // No reply, from a timeout or a bus error, is treated like a refused name.
        g_error_free(error);
    }
    return {};
}

// Takes ownership of a floating params: with no bus it is sunk and dropped here, otherwise the
// emit call consumes it, so a caller never unrefs it.
void TrayItem::emit(const char* signal, GVariant* params)
{
    if (!bus_) {
        if (params) g_variant_unref(g_variant_ref_sink(params));
        return;
    }
    // A host that missed a signal reads the property again; nothing to undo.
    g_dbus_connection_emit_signal(bus_, nullptr, ITEM_PATH, ITEM_INTERFACE, signal, params,
                                  nullptr);
}

// Answers each call the host makes on the item interface once, before any handler runs; Activate
// and ContextMenu carry the screen point of the host's click.
void TrayItem::method(const char* name, GVariant* params, GDBusMethodInvocation* invocation)
{
    const std::string method = name;
    if (method == "Activate" || method == "ContextMenu") {
        gint32 x = 0;
        gint32 y = 0;
        g_variant_get(params, "(ii)", &x, &y);
        // Answered first: a handler may end the process.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        // Until the program takes the item over, clicks are kept in order in held_calls_ for
        // hand_over_held_calls; the id stays empty, as only a chosen menu entry carries one.
        if (!created()) {
            held_calls_.push_back(HeldCall{method, x, y, {}});
            return;
        }
        if (method == "Activate")
            clicked(x, y);
        else
            pop_up_menu(x, y);
        return;
    }
    if (method == "SecondaryActivate" || method == "Scroll") {
        // A middle click and the wheel do nothing here.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    // Any name not handled above gets the bus's UnknownMethod error with that name.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", name);
}

// Builds each property's value for Get and GetAll. Every name yields a new floating GVariant and
// never null. The fields are read under mutex_ because the port's calls may change the look from
// other threads.
GVariant* TrayItem::property(const char* name)
{
    const std::string p = name;
    std::lock_guard lock(mutex_);
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string(ITEM_ID);
    if (p == "Title") return g_variant_new_string(options_->tooltip.c_str());
    if (p == "Status") return g_variant_new_string(status_.c_str());
    if (p == "WindowId") return g_variant_new_int32(0);
    // During the off step of a flash (blanked_), the attention pixmap is answered in place of the
    // icon, and IconName below answers empty at the same time.
    if (p == "IconPixmap") return pixmap_array(blanked_ ? attention_ : icon_);
    if (p == "AttentionIconPixmap") return pixmap_array(attention_);
    if (p == "OverlayIconPixmap") return pixmap_array(std::nullopt);
    // Fields in order: an empty icon name, no pixmaps, the title, and an empty body.
    if (p == "ToolTip")
        return g_variant_new("(s@a(iiay)ss)", "", pixmap_array(std::nullopt),
                             tooltip_title().c_str(), "");
    if (p == "IconName") return g_variant_new_string(blanked_ ? "" : icon_name_.c_str());
    if (p == "IconThemePath") return g_variant_new_string(icon_theme_path_.c_str());
    if (p == "ItemIsMenu") return g_variant_new_boolean(options_->menu_on_left_click);
    if (p == "Menu") return g_variant_new_object_path(MENU_PATH);
    // Both answer label_, so the guide is the label itself.
    if (p == "XAyatanaLabel" || p == "XAyatanaLabelGuide")
        return g_variant_new_string(label_.c_str());
    // OverlayIconName, AttentionIconName, AttentionMovieName.
    return g_variant_new_string("");
}

// With tooltip Mail and no label the title is Mail; with label 3 it is Mail 3.
std::string TrayItem::tooltip_title() const
{
    return label_.empty() ? options_->tooltip : options_->tooltip + " " + label_;
}

void TrayItem::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                     const gchar* name, GVariant* params, GDBusMethodInvocation* invocation,
                     gpointer self)
{
    auto* tray = static_cast<TrayItem*>(self);
    if (g_strcmp0(interface, PROPERTIES_INTERFACE) == 0)
        tray->properties_call(invocation);
    else
        tray->method(name, params, invocation);
}

void TrayItem::answer_properties(GDBusMethodInvocation* invocation)
{
    // Get's parameters are (interface, property); the interface name is ignored.
    const std::string method = g_dbus_method_invocation_get_method_name(invocation);
    GVariant* params = g_dbus_method_invocation_get_parameters(invocation);
    if (method == "Get") {
        const gchar* name = nullptr;
        g_variant_get(params, "(&s&s)", nullptr, &name);
        // A name that property does not match, including an unknown one, is answered with an empty
        // string.
        if (GVariant* value = property(name)) {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
            return;
        }
    } else if (method == "GetAll") {
        GVariantBuilder all;
        g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
        // Walks the description's properties in declared order; the builder takes each floating
        // value, and one reply carries all eighteen.
        for (GDBusPropertyInfo** info = node_->interfaces[0]->properties; *info; ++info)
            if (GVariant* value = property((*info)->name))
                g_variant_builder_add(&all, "{sv}", (*info)->name, value);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &all));
        return;
    }
    // Reached by Set, which the read-only properties refuse, and by any Properties method other
    // than Get and GetAll.
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                               "no such property, or it cannot be set");
}

}  // namespace tamsel::platform::gtk
