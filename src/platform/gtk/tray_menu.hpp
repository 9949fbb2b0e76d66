#pragma once

// The tray icon's menu, made once from the options' entries, as exported over
// com.canonical.dbusmenu for hosts that draw menus themselves. An entry chosen
// reaches `chose` with its id; a separator has neither id nor text. (A host
// that asks the item to pop its menu up gets the GtkMenu of tray_popup.hpp.)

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

private:
    struct Entry {
        TrayMenu* menu = nullptr;
        bool separator = false;
        std::string id;
        std::string text;
    };

    static void on_dbusmenu_activated(DbusmenuMenuitem*, guint, gpointer entry);

    // Made once; the toolkit callbacks hold their addresses.
    std::vector<Entry> entries_;
    std::function<void(const std::string&)> chose_;
};

}  // namespace tamsel::platform::gtk
