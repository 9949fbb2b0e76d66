#include "platform/gtk/gtk_tray.hpp"

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "base/try.hpp"
#include "platform/gtk/tray_menu.hpp"
#include "platform/linux/icon_files.hpp"

namespace tamsel::platform::gtk {

namespace {

constexpr const char* ITEM_INTERFACE = "org.kde.StatusNotifierItem";
constexpr const char* ITEM_PATH = "/StatusNotifierItem";
constexpr const char* MENU_PATH = "/MenuBar";
constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";
constexpr const char* ITEM_ID = "tamsel";
constexpr const char* STATUS_ACTIVE = "Active";
constexpr const char* STATUS_ATTENTION = "NeedsAttention";
constexpr int BUS_CALL_TIMEOUT_MS = 2000;
constexpr const char* PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties";
constexpr const char* MENU_INTERFACE_XML =
    "<node><interface name='com.canonical.dbusmenu'/></node>";
// How often a held property call looks whether the menu is on the bus, and how
// long it waits for it at most: the menu server fails only with the bus itself.
constexpr guint MENU_LOOK_MS = 10;
constexpr gint64 MENU_WAIT_US = 10'000'000;
// The bus's RequestName flag: fail at once instead of waiting in a queue.
constexpr guint32 NAME_DO_NOT_QUEUE = 4;
constexpr guint32 NAME_PRIMARY_OWNER = 1;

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

Error no_icon()
{
    return Error{"tray", "the tray icon does not exist"};
}

Error glib_error(GError* error, const char* what)
{
    Error out{"tray", std::string(what) + ": " + (error ? error->message : "unknown error")};
    if (error) g_error_free(error);
    return out;
}

// One pixmap of the bus's icon format: ARGB, 32 bits a pixel in network byte order.
struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> argb;
};

Pixmap to_pixmap(const Image& image)
{
    Pixmap out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    out.argb.resize(image.rgba.size());
    for (size_t at = 0; at + 3 < image.rgba.size(); at += 4) {
        out.argb[at] = image.rgba[at + 3];
        out.argb[at + 1] = image.rgba[at];
        out.argb[at + 2] = image.rgba[at + 1];
        out.argb[at + 3] = image.rgba[at + 2];
    }
    return out;
}

GVariant* pixmap_array(const std::optional<Pixmap>& pixmap)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    if (pixmap) {
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap->argb.data(),
                                                    pixmap->argb.size(), 1);
        g_variant_builder_add(&builder, "(ii@ay)", pixmap->width, pixmap->height, bytes);
    }
    return g_variant_builder_end(&builder);
}

bool same_entries(const std::vector<TrayMenuItem>& a, const std::vector<TrayMenuItem>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TrayMenuItem& x, const TrayMenuItem& y) {
                          return x.id == y.id && x.text == y.text;
                      });
}

Result<void> check_icon(const Image& icon)
{
    if (icon.rgba.size() != size_t{icon.width} * icon.height * 4)
        return fail("tray", "the icon's pixels do not match its size");
    return {};
}

// A host's call or a menu entry chosen before the program took the icon over.
struct HeldCall {
    std::string method;  // "Activate", "ContextMenu", or "chose" for a menu entry
    int x = 0;
    int y = 0;
    std::string id;
};

class Tray final : public StatusNotifierTray {
public:
    Tray() = default;
    ~Tray() override;

    Result<void> announce(TrayOptions look) override;
    void use_desktop(TrayDesktop& desktop) override;
    Result<void> create(TrayOptions options) override;
    bool exists(const std::string& id) override;
    Result<void> set_title(const std::string& title) override;
    Result<void> set_icon(const Image& image) override;
    Result<void> set_icon_as_template(bool is_template) override;
    Result<void> set_attention(bool attention) override;
    Result<Rect> rect() override;
    bool shown_by_host() const override;
    void on_host_change(std::function<void(bool shown)> handler) override;
    void flush() override;

    void chose(const std::string& id);

private:
    Result<void> go_on_bus();
    Result<void> export_item();
    void export_menu(const std::vector<TrayMenuItem>& items);
    bool created() const;
    void hand_over_held_calls();
    static gboolean on_held_calls(gpointer self);
    void watch_for_host();
    void emit(const char* signal, GVariant* params = nullptr);
    GVariant* property(const char* name);
    void method(const char* name, GVariant* params, GDBusMethodInvocation* invocation);
    void properties_call(GDBusMethodInvocation* invocation);
    void answer_properties(GDBusMethodInvocation* invocation);
    static gboolean on_menu_look(gpointer self);
    void clicked(int x, int y);
    void pop_up_menu(int x, int y);

    static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* name, GVariant* params, GDBusMethodInvocation* invocation,
                          gpointer self);
    void host_changed(bool shown);
    void register_with(const std::string& owner);
    std::string tooltip_title() const;  // mutex_ held.

    static void on_host_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void on_host_vanished(GDBusConnection*, const gchar*, gpointer self);
    static void on_registered(GObject* source, GAsyncResult* result, gpointer self);

    // Set by create() on the main thread, then only read.
    GDBusConnection* bus_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    guint object_id_ = 0;
    guint host_watch_ = 0;
    GCancellable* cancel_ = g_cancellable_new();
    DbusmenuServer* menu_server_ = nullptr;
    TrayDesktop* desktop_ = nullptr;    // Main thread only.
    std::vector<HeldCall> held_calls_;  // Main thread only: calls before create().
    guint held_source_ = 0;             // Main thread only: the hand-over, when due.
    std::string bus_name_;        // Ours when the bus gave it; else empty.
    // The icon by name for hosts that recolour it to suit their bar, from the
    // theme directory installed with the program; empty when none was found.
    std::string icon_name_;
    std::string icon_theme_path_;
    std::function<void(bool)> on_host_change_;  // Main thread only.
    std::string registered_with_;  // Main thread only: the host's unique name, or empty.
    // The menu exported now is the last; one it replaced stays, as the bus's
    // items of it may still be in use. Main thread only.
    std::list<TrayMenu> menus_;
    // Main thread only: whether property calls wait for the menu (until it is on
    // the bus, or waiting gave up), those held, the source that looks for the
    // menu, and since when it looks.
    bool properties_wait_ = true;
    std::vector<GDBusMethodInvocation*> held_;
    guint menu_look_ = 0;
    gint64 menu_look_since_ = 0;

    mutable std::mutex mutex_;
    std::optional<TrayOptions> options_;  // Guarded by mutex_: the look, announced or created.
    bool created_ = false;                // Guarded by mutex_.
    std::optional<Pixmap> icon_;          // Guarded by mutex_.
    std::optional<Pixmap> attention_;     // Guarded by mutex_.
    std::string status_ = STATUS_ACTIVE;  // Guarded by mutex_.
    bool blanked_ = false;                // Guarded by mutex_: the off step of a flash.
    std::string label_;                   // Guarded by mutex_.
    std::optional<Rect> host_point_;      // Guarded by mutex_.
    bool shown_by_host_ = false;          // Guarded by mutex_.
};

Tray::~Tray()
{
    g_cancellable_cancel(cancel_);
    if (held_source_) g_source_remove(held_source_);
    if (menu_look_) g_source_remove(menu_look_);
    for (GDBusMethodInvocation* invocation : held_)
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                   "the tray icon is gone");
    if (host_watch_) g_bus_unwatch_name(host_watch_);
    if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
    if (!bus_name_.empty())
        g_dbus_connection_call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "ReleaseName",
                               g_variant_new("(s)", bus_name_.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    if (menu_server_) g_object_unref(menu_server_);
    if (node_) g_dbus_node_info_unref(node_);
    if (bus_) g_object_unref(bus_);
    g_object_unref(cancel_);
}

Result<void> Tray::announce(TrayOptions look)
{
    TAMSEL_TRY(check_icon(look.icon));
    {
        std::lock_guard lock(mutex_);
        if (options_) return fail("tray", "the tray icon exists already");
        icon_ = to_pixmap(look.icon);
        look.on_menu = nullptr;
        look.on_click = nullptr;
        options_ = std::move(look);
    }
    return go_on_bus();
}

void Tray::use_desktop(TrayDesktop& desktop)
{
    desktop_ = &desktop;
}

Result<void> Tray::create(TrayOptions options)
{
    TAMSEL_TRY(check_icon(options.icon));
    bool announced = false;
    bool new_icon = false;
    bool new_title = false;
    bool new_menu = false;
    std::vector<TrayMenuItem> menu;
    {
        std::lock_guard lock(mutex_);
        if (created_) return fail("tray", "the tray icon exists already");
        announced = options_.has_value();
        if (announced) {
            new_icon = options_->icon.width != options.icon.width ||
                       options_->icon.height != options.icon.height ||
                       options_->icon.rgba != options.icon.rgba;
            new_title = options_->tooltip != options.tooltip;
            new_menu = !same_entries(options_->menu, options.menu);
        }
        menu = options.menu;
        icon_ = to_pixmap(options.icon);
        options_ = std::move(options);
        created_ = true;
    }
    if (!announced) return go_on_bus();
    // The host drew the announced look; it reads again what changed.
    if (new_icon) emit("NewIcon");
    if (new_title) {
        emit("NewTitle");
        emit("NewToolTip");
    }
    if (new_menu && menu_server_) export_menu(menu);
    // After the main loop's present task: the program that took the icon over
    // is set up by the time its handlers run.
    if (!held_calls_.empty() && !held_source_) held_source_ = g_idle_add(on_held_calls, this);
    return {};
}

bool Tray::created() const
{
    std::lock_guard lock(mutex_);
    return created_;
}

gboolean Tray::on_held_calls(gpointer self)
{
    auto* tray = static_cast<Tray*>(self);
    tray->held_source_ = 0;
    tray->hand_over_held_calls();
    return G_SOURCE_REMOVE;
}

void Tray::hand_over_held_calls()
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

Result<void> Tray::go_on_bus()
{
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) {
        log::warn(log::TARGET_SHELL, "no session bus, so no tray icon: {}",
                  glib_error(error, "session bus").text());
        return {};
    }
    if (auto themes = linux_desktop::find_icon_theme_dir(linux_desktop::TRAY_ICON_FILE)) {
        icon_name_ = linux_desktop::TRAY_ICON_NAME;
        icon_theme_path_ = themes->string();
    }
    TAMSEL_TRY(export_item());
    std::vector<TrayMenuItem> menu;
    {
        std::lock_guard lock(mutex_);
        menu = options_->menu;
    }
    export_menu(menu);
    watch_for_host();
    return {};
}

Result<void> Tray::export_item()
{
    GError* error = nullptr;
    node_ = g_dbus_node_info_new_for_xml(ITEM_XML, &error);
    if (!node_) return fail(glib_error(error, "tray item description"));
    // Without a getter, the property calls come to on_method, which can hold them.
    static const GDBusInterfaceVTable vtable{on_method, nullptr, nullptr, {}};
    object_id_ = g_dbus_connection_register_object(bus_, ITEM_PATH, node_->interfaces[0], &vtable,
                                                   this, nullptr, &error);
    if (!object_id_) return fail(glib_error(error, "tray item on the bus"));

    // Hosts know items by a well-known name; when the bus refuses it, the
    // object path alone names the item on our connection.
    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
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
        g_error_free(error);
    }
    return {};
}

void Tray::export_menu(const std::vector<TrayMenuItem>& items)
{
    TrayMenu& menu = menus_.emplace_back(items, [this](const std::string& id) { chose(id); });
    DbusmenuMenuitem* root = menu.dbusmenu_root();
    if (!menu_server_) menu_server_ = dbusmenu_server_new(MENU_PATH);
    dbusmenu_server_set_root(menu_server_, root);
    g_object_unref(root);
}

void Tray::watch_for_host()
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

void Tray::register_with(const std::string& owner)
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

void Tray::on_host_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self)
{
    static_cast<Tray*>(self)->register_with(owner);
}

void Tray::on_host_vanished(GDBusConnection*, const gchar*, gpointer self)
{
    auto* tray = static_cast<Tray*>(self);
    tray->registered_with_.clear();
    tray->host_changed(false);
}

void Tray::on_registered(GObject* source, GAsyncResult* result, gpointer self)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        g_variant_unref(reply);
        static_cast<Tray*>(self)->host_changed(true);
        return;
    }
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        log::warn(log::TARGET_SHELL, "the tray host refused the tray icon: {}", error->message);
    g_error_free(error);
}

void Tray::host_changed(bool shown)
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

void Tray::on_host_change(std::function<void(bool shown)> handler)
{
    on_host_change_ = std::move(handler);
}

void Tray::flush()
{
    if (bus_) g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

bool Tray::exists(const std::string& id)
{
    std::lock_guard lock(mutex_);
    return created_ && options_->id == id;
}

bool Tray::shown_by_host() const
{
    std::lock_guard lock(mutex_);
    return shown_by_host_;
}

void Tray::emit(const char* signal, GVariant* params)
{
    if (!bus_) {
        if (params) g_variant_unref(g_variant_ref_sink(params));
        return;
    }
    // A host that missed a signal reads the property again; nothing to undo.
    g_dbus_connection_emit_signal(bus_, nullptr, ITEM_PATH, ITEM_INTERFACE, signal, params,
                                  nullptr);
}

Result<void> Tray::set_title(const std::string& title)
{
    {
        std::lock_guard lock(mutex_);
        if (!created_) return tl::unexpected(no_icon());
        label_ = title;
    }
    // The guide (the widest label to expect) is the label itself: the countdown
    // keeps its width while it runs.
    emit("XAyatanaNewLabel", g_variant_new("(ss)", title.c_str(), title.c_str()));
    // Most hosts draw no label beside the icon; the tooltip's title carries it
    // for them, shown on hover.
    emit("NewToolTip");
    return {};
}

Result<void> Tray::set_icon(const Image& image)
{
    TAMSEL_TRY(check_icon(image));
    {
        std::lock_guard lock(mutex_);
        if (!created_) return tl::unexpected(no_icon());
        icon_ = to_pixmap(image);
    }
    emit("NewIcon");
    return {};
}

Result<void> Tray::set_attention(bool attention)
{
    // The item asks for attention and blanks its icon too, name and pixmap, as
    // hosts that draw the named icon whatever the status would not flash at
    // all. The blank keeps the icon's place.
    bool status_changed = false;
    {
        std::lock_guard lock(mutex_);
        if (!created_) return tl::unexpected(no_icon());
        if (attention && icon_)
            attention_ = Pixmap{icon_->width, icon_->height,
                                std::vector<uint8_t>(icon_->argb.size(), 0)};
        blanked_ = attention;
        const char* status = attention ? STATUS_ATTENTION : STATUS_ACTIVE;
        status_changed = status_ != status;
        status_ = status;
    }
    if (attention) emit("NewAttentionIcon");
    emit("NewIcon");
    if (status_changed)
        emit("NewStatus", g_variant_new("(s)", attention ? STATUS_ATTENTION : STATUS_ACTIVE));
    return {};
}

Result<void> Tray::set_icon_as_template(bool)
{
    // Hosts draw the pixels as given; there is no tinted mode to switch.
    std::lock_guard lock(mutex_);
    if (!created_) return tl::unexpected(no_icon());
    return {};
}

Result<Rect> Tray::rect()
{
    std::lock_guard lock(mutex_);
    if (!created_) return tl::unexpected(no_icon());
    if (!host_point_) return fail("tray", "the desktop has not told where the tray icon is");
    return *host_point_;
}

void Tray::chose(const std::string& id)
{
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        if (!created_) {
            held_calls_.push_back(HeldCall{"chose", 0, 0, id});
            return;
        }
        handler = options_->on_menu;
    }
    if (handler) handler(id);
}

void Tray::clicked(int x, int y)
{
    std::function<void(const TrayClick&)> handler;
    TrayClick click;
    {
        std::lock_guard lock(mutex_);
        handler = options_->on_click;
        // Hosts that know no place for the click send 0, 0.
        if (x != 0 || y != 0) {
            host_point_ = Rect{double(x), double(y), 0, 0};
            click.icon_rect = host_point_;
        }
    }
    // Without the host's point the click was where the pointer is: the panel is
    // placed by it as by any click, beside whichever edge's tray holds it.
    if (!click.icon_rect && desktop_) {
        if (auto at = desktop_->pointer_position())
            click.icon_rect = Rect{double(at->first), double(at->second), 0, 0};
    }
    if (handler) handler(click);
}

void Tray::pop_up_menu(int x, int y)
{
    if (!desktop_) return;
    // The menu opens at the host's point, or at the pointer without one.
    if (x == 0 && y == 0) {
        if (auto at = desktop_->pointer_position()) std::tie(x, y) = *at;
    }
    std::vector<TrayMenuItem> entries;
    {
        std::lock_guard lock(mutex_);
        entries = options_->menu;
    }
    desktop_->pop_up_menu(entries, x, y, [this](const std::string& id) { chose(id); });
}

void Tray::method(const char* name, GVariant* params, GDBusMethodInvocation* invocation)
{
    const std::string method = name;
    if (method == "Activate" || method == "ContextMenu") {
        gint32 x = 0;
        gint32 y = 0;
        g_variant_get(params, "(ii)", &x, &y);
        // Answered first: a handler may end the process.
        g_dbus_method_invocation_return_value(invocation, nullptr);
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
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", name);
}

GVariant* Tray::property(const char* name)
{
    const std::string p = name;
    std::lock_guard lock(mutex_);
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string(ITEM_ID);
    if (p == "Title") return g_variant_new_string(options_->tooltip.c_str());
    if (p == "Status") return g_variant_new_string(status_.c_str());
    if (p == "WindowId") return g_variant_new_int32(0);
    if (p == "IconPixmap") return pixmap_array(blanked_ ? attention_ : icon_);
    if (p == "AttentionIconPixmap") return pixmap_array(attention_);
    if (p == "OverlayIconPixmap") return pixmap_array(std::nullopt);
    if (p == "ToolTip")
        return g_variant_new("(s@a(iiay)ss)", "", pixmap_array(std::nullopt),
                             tooltip_title().c_str(), "");
    if (p == "IconName") return g_variant_new_string(blanked_ ? "" : icon_name_.c_str());
    if (p == "IconThemePath") return g_variant_new_string(icon_theme_path_.c_str());
    if (p == "ItemIsMenu") return g_variant_new_boolean(options_->menu_on_left_click);
    if (p == "Menu") return g_variant_new_object_path(MENU_PATH);
    if (p == "XAyatanaLabel" || p == "XAyatanaLabelGuide")
        return g_variant_new_string(label_.c_str());
    // OverlayIconName, AttentionIconName, AttentionMovieName.
    return g_variant_new_string("");
}

std::string Tray::tooltip_title() const
{
    return label_.empty() ? options_->tooltip : options_->tooltip + " " + label_;
}

void Tray::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                     const gchar* name, GVariant* params, GDBusMethodInvocation* invocation,
                     gpointer self)
{
    auto* tray = static_cast<Tray*>(self);
    if (g_strcmp0(interface, PROPERTIES_INTERFACE) == 0)
        tray->properties_call(invocation);
    else
        tray->method(name, params, invocation);
}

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

void Tray::properties_call(GDBusMethodInvocation* invocation)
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

gboolean Tray::on_menu_look(gpointer self)
{
    auto* tray = static_cast<Tray*>(self);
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

void Tray::answer_properties(GDBusMethodInvocation* invocation)
{
    const std::string method = g_dbus_method_invocation_get_method_name(invocation);
    GVariant* params = g_dbus_method_invocation_get_parameters(invocation);
    if (method == "Get") {
        const gchar* name = nullptr;
        g_variant_get(params, "(&s&s)", nullptr, &name);
        if (GVariant* value = property(name)) {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
            return;
        }
    } else if (method == "GetAll") {
        GVariantBuilder all;
        g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
        for (GDBusPropertyInfo** info = node_->interfaces[0]->properties; *info; ++info)
            if (GVariant* value = property((*info)->name))
                g_variant_builder_add(&all, "{sv}", (*info)->name, value);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &all));
        return;
    }
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                               "no such property, or it cannot be set");
}

}  // namespace

std::unique_ptr<StatusNotifierTray> make_status_notifier_tray()
{
    return std::make_unique<Tray>();
}

}  // namespace tamsel::platform::gtk
