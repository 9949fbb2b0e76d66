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

GtkWidget* TrayMenu::gtk_menu()
{
    GtkWidget* menu = gtk_menu_new();
    g_object_ref_sink(menu);
    for (Entry& entry : entries_) {
        if (entry.separator) {
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
            continue;
        }
        GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
        g_signal_connect(item, "activate", G_CALLBACK(on_gtk_activated), &entry);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    return menu;
}

void TrayMenu::on_dbusmenu_activated(DbusmenuMenuitem*, guint, gpointer data)
{
    const auto* entry = static_cast<Entry*>(data);
    if (entry->menu->chose_) entry->menu->chose_(entry->id);
}

void TrayMenu::on_gtk_activated(GtkMenuItem*, gpointer data)
{
    const auto* entry = static_cast<Entry*>(data);
    if (entry->menu->chose_) entry->menu->chose_(entry->id);
}

}  // namespace tamsel::platform::gtk
