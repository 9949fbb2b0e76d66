/*
 * Gives the tray its GTK side: the pointer's position from the default seat, and a GtkMenu popped
 * up at a screen point. The menu is built on first use and rebuilt only when the entries' ids or
 * texts change. Each item's activate signal carries an Entry whose owner pointer leads back to the
 * chose callback of the latest pop_up_menu call.
 */
#include "platform/gtk/tray_popup.hpp"

#include <gtk/gtk.h>

#include <list>
#include <string>

namespace tamsel::platform::gtk {

namespace {

class GtkTrayDesktop final : public TrayDesktop {
public:
    ~GtkTrayDesktop() override
    {
        // menu_ holds a sunk reference of its own, so it is destroyed and then released.
        if (!menu_) return;
        gtk_widget_destroy(menu_);
        g_object_unref(menu_);
    }

    std::optional<std::pair<int, int>> pointer_position() override
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        // No display, seat or pointer gives no position.
        if (!pointer) return std::nullopt;
        int x = 0;
        int y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        return std::pair{x, y};
    }

    void pop_up_menu(const std::vector<TrayMenuItem>& entries, int x, int y,
                     std::function<void(const std::string& id)> chose) override
    {
        GdkDisplay* display = gdk_display_get_default();
        if (!display) return;
        // Replaced on every call, so a choice reaches the callback of the last pop-up even when
        // the menu is reused.
        chose_ = std::move(chose);
        if (!menu_ || !same(entries)) make_menu(entries);
        // No event of ours led here (the click was the host's), so the menu
        // opens at the point on the root window.
        const GdkRectangle at{x, y, 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(menu_),
                               gdk_screen_get_root_window(gdk_display_get_default_screen(display)),
                               &at, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    }

private:
    struct Entry {
        GtkTrayDesktop* owner = nullptr;
        TrayMenuItem item;
    };

    // Compares in order, so the same entries in a different count or order count as changed.
    bool same(const std::vector<TrayMenuItem>& entries) const
    {
        if (entries.size() != entries_.size()) return false;
        auto at = entries_.begin();
        for (const TrayMenuItem& item : entries) {
            if (item.id != at->item.id || item.text != at->item.text) return false;
            ++at;
        }
        return true;
    }

    void make_menu(const std::vector<TrayMenuItem>& entries)
    {
        if (menu_) {
            gtk_widget_destroy(menu_);
            g_object_unref(menu_);
        }
        entries_.clear();
        menu_ = gtk_menu_new();
        // Sinks the floating reference so menu_ owns one, as the destructor and the rebuild above
        // expect.
        g_object_ref_sink(menu_);
        for (const TrayMenuItem& item : entries) {
            // entries_ is a list, so each Entry keeps its address as more are added; separators
            // get an Entry too, which keeps the list in step with the entries compared by same.
            Entry& entry = entries_.emplace_back(Entry{this, item});
            if (!item.id && !item.text) {
                gtk_menu_shell_append(GTK_MENU_SHELL(menu_), gtk_separator_menu_item_new());
                continue;
            }
            GtkWidget* widget = gtk_menu_item_new_with_label(item.text.value_or("").c_str());
            g_signal_connect(widget, "activate", G_CALLBACK(on_activated), &entry);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
        }
        gtk_widget_show_all(menu_);
    }

    static void on_activated(GtkMenuItem*, gpointer data)
    {
        const auto* entry = static_cast<Entry*>(data);
        if (entry->owner->chose_) entry->owner->chose_(entry->item.id.value_or(""));
    }

    GtkWidget* menu_ = nullptr;
    std::list<Entry> entries_;  // The menu's signals hold their addresses.
    std::function<void(const std::string&)> chose_;
};

}  // namespace

std::unique_ptr<TrayDesktop> make_gtk_tray_desktop()
{
    return std::make_unique<GtkTrayDesktop>();
}

}  // namespace tamsel::platform::gtk
