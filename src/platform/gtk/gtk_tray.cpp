#include "platform/gtk/gtk_tray.hpp"

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "base/try.hpp"
#include "platform/gtk/tray_item.hpp"
#include "platform/linux/icon_files.hpp"

namespace tamsel::platform::gtk {

namespace {

Error no_icon()
{
    return Error{"tray", "the tray icon does not exist"};
}

bool same_entries(const std::vector<TrayMenuItem>& a, const std::vector<TrayMenuItem>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TrayMenuItem& x, const TrayMenuItem& y) {
                          return x.id == y.id && x.text == y.text;
                      });
}

}  // namespace

Error glib_error(GError* error, const char* what)
{
    Error out{"tray", std::string(what) + ": " + (error ? error->message : "unknown error")};
    if (error) g_error_free(error);
    return out;
}

TrayItem::~TrayItem()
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

Result<void> TrayItem::announce(TrayOptions look)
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

void TrayItem::use_desktop(TrayDesktop& desktop)
{
    desktop_ = &desktop;
}

Result<void> TrayItem::create(TrayOptions options)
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

bool TrayItem::created() const
{
    std::lock_guard lock(mutex_);
    return created_;
}

Result<void> TrayItem::go_on_bus()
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

void TrayItem::export_menu(const std::vector<TrayMenuItem>& items)
{
    TrayMenu& menu = menus_.emplace_back(items, [this](const std::string& id) { chose(id); });
    DbusmenuMenuitem* root = menu.dbusmenu_root();
    if (!menu_server_) menu_server_ = dbusmenu_server_new(MENU_PATH);
    dbusmenu_server_set_root(menu_server_, root);
    g_object_unref(root);
}

void TrayItem::flush()
{
    if (bus_) g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

bool TrayItem::exists(const std::string& id)
{
    std::lock_guard lock(mutex_);
    return created_ && options_->id == id;
}

Result<void> TrayItem::set_title(const std::string& title)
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

Result<void> TrayItem::set_icon(const Image& image)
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

Result<void> TrayItem::set_attention(bool attention)
{
    // The item asks for attention and blanks its icon too, name and pixmap, as
    // hosts that draw the named icon whatever the status would not flash at
    // all. The blank keeps the icon's place.
    bool status_changed = false;
    {
        std::lock_guard lock(mutex_);
        if (!created_) return tl::unexpected(no_icon());
        if (attention && icon_) attention_ = blank_pixmap(*icon_);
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

Result<void> TrayItem::set_icon_as_template(bool)
{
    // Hosts draw the pixels as given; there is no tinted mode to switch.
    std::lock_guard lock(mutex_);
    if (!created_) return tl::unexpected(no_icon());
    return {};
}

Result<Rect> TrayItem::rect()
{
    std::lock_guard lock(mutex_);
    if (!created_) return tl::unexpected(no_icon());
    if (!host_point_) return fail("tray", "the desktop has not told where the tray icon is");
    return *host_point_;
}

void TrayItem::chose(const std::string& id)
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

void TrayItem::clicked(int x, int y)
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

void TrayItem::pop_up_menu(int x, int y)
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

std::unique_ptr<StatusNotifierTray> make_status_notifier_tray()
{
    return std::make_unique<TrayItem>();
}

}  // namespace tamsel::platform::gtk
