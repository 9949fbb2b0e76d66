/*
 * Turns the menu's entries into a dbusmenu item tree and routes an activated item back to the
 * chose callback with its entry's id. Each Entry points back to its TrayMenu, and the tree's
 * signals hold each Entry's address, so entries_ is filled once in the constructor and never grows
 * after.
 */
#include "platform/gtk/tray_menu.hpp"

#include <libdbusmenu-glib/client.h>

namespace tamsel::platform::gtk {

TrayMenu::TrayMenu(const std::vector<TrayMenuItem>& items,
                   std::function<void(const std::string&)> chose)
    : chose_(std::move(chose))
{
    entries_.reserve(items.size());
    for (const TrayMenuItem& item : items)
        entries_.push_back(Entry{this, !item.id && !item.text, item.id.value_or(""),
                                 item.text.value_or("")});
}

DbusmenuMenuitem* TrayMenu::dbusmenu_root()
{
    DbusmenuMenuitem* root = dbusmenu_menuitem_new();
    // Each call builds a new tree over the same entries; child_append takes its own reference,
    // hence the unref below.
    for (Entry& entry : entries_) {
        DbusmenuMenuitem* item = dbusmenu_menuitem_new();
        if (entry.separator) {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE,
                                           DBUSMENU_CLIENT_TYPES_SEPARATOR);
        } else {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
            g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                             G_CALLBACK(on_dbusmenu_activated), &entry);
        }
        dbusmenu_menuitem_child_append(root, item);
        g_object_unref(item);
    }
    return root;
}

void TrayMenu::on_dbusmenu_activated(DbusmenuMenuitem*, guint, gpointer data)
{
    const auto* entry = static_cast<Entry*>(data);
    if (entry->menu->chose_) entry->menu->chose_(entry->id);
}

}  // namespace tamsel::platform::gtk
