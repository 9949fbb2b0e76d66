#pragma once

// The tray icon's menu, made once from the options' entries and walked by both
// menus that show it: the one exported over com.canonical.dbusmenu for hosts
// that draw menus themselves, and the GtkMenu popped up for a host that asks
// the item to (ContextMenu). An entry chosen in either reaches `chose` with its
// id; a separator has neither id nor text.

#include <gtk/gtk.h>
#include <libdbusmenu-glib/menuitem.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/tray_icon.hpp"

namespace tamsel::platform::gtk {

class TrayMenu {
public:
    // `chose` runs on the main thread with the id of the entry chosen ("" for
    // an entry without one).
    TrayMenu(const std::vector<TrayMenuItem>& items, std::function<void(const std::string&)> chose);
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // The menu's root for a dbusmenu server; the caller owns the reference. The
    // menu outlives it.
    DbusmenuMenuitem* dbusmenu_root();
    // The menu as a GtkMenu, shown; the caller owns the reference. The menu
    // outlives it.
    GtkWidget* gtk_menu();

private:
    struct Entry {
        TrayMenu* menu = nullptr;
        bool separator = false;
        std::string id;
        std::string text;
    };

    static void on_dbusmenu_activated(DbusmenuMenuitem*, guint, gpointer entry);
    static void on_gtk_activated(GtkMenuItem*, gpointer entry);

    // Made once; the toolkit callbacks hold their addresses.
    std::vector<Entry> entries_;
    std::function<void(const std::string&)> chose_;
};

}  // namespace tamsel::platform::gtk
