#include "platform/gtk/window_placement.hpp"

#include <algorithm>
#include <cmath>

// Last: Xlib's macros would clash with names above.
#include <gdk/gdkx.h>

namespace tamsel::platform::gtk {
namespace {

GdkRectangle primary_geometry()
{
    GdkRectangle area{0, 0, 0, 0};
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    return area;
}

// The work area of the monitor the window is on, else of the primary one.
GdkRectangle work_area_of(GtkWidget* window)
{
    GdkRectangle area = primary_geometry();
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = nullptr;
    if (GdkWindow* native = gtk_widget_get_window(window))
        monitor = gdk_display_get_monitor_at_window(display, native);
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    return area;
}

}  // namespace

GdkPoint screen_point(const NativeWindow& w, Point p, Pixels pixels)
{
    GdkRectangle origin = primary_geometry();
    const double scale =
        pixels == Pixels::Physical ? std::max(1, gtk_widget_get_scale_factor(w.window)) : 1;
    return {origin.x + int(std::lround(p.x / scale)), origin.y + int(std::lround(p.y / scale))};
}

void move_to(NativeWindow& w, GdkPoint corner)
{
    w.bottom_left.reset();
    gtk_window_move(GTK_WINDOW(w.window), corner.x, corner.y);
}

void keep_bottom_left(NativeWindow& w, GdkPoint corner)
{
    w.bottom_left = corner;
    gtk_window_move(GTK_WINDOW(w.window), corner.x, corner.y - int(std::lround(w.options.height)));
}

void center(NativeWindow& w)
{
    GdkRectangle area = work_area_of(w.window);
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
    gtk_window_move(GTK_WINDOW(w.window), area.x + (area.width - width) / 2,
                    area.y + (area.height - height) / 2);
}

void set_size(NativeWindow& w, double width, double height)
{
    const int wd = int(std::lround(width));
    const int ht = int(std::lround(height));
    gtk_widget_set_size_request(GTK_WIDGET(w.view), wd, ht);
    fix_size(GTK_WINDOW(w.window), wd, ht);
    gtk_window_resize(GTK_WINDOW(w.window), wd, ht);
    w.options.width = width;
    w.options.height = height;
    if (w.bottom_left)
        gtk_window_move(GTK_WINDOW(w.window), w.bottom_left->x, w.bottom_left->y - ht);
}

// GTK keeps a window that is not resizable at least as large as it ever was
// (it never shrinks to a smaller page), so the window stays resizable for the
// program and fixed for the user.
void fix_size(GtkWindow* window, int width, int height)
{
    GdkGeometry size{};
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = height;
    gtk_window_set_geometry_hints(window, nullptr, &size,
                                  GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

// The request carries the server's time of now: an X server ignores a focus
// request older than the last focus change, and GTK's own choice of time is
// the last input event, which may be older than that.
void present(GtkWidget* window)
{
    GdkWindow* native = gtk_widget_get_window(window);
    if (native && GDK_IS_X11_WINDOW(native))
        gtk_window_present_with_time(GTK_WINDOW(window), gdk_x11_get_server_time(native));
    else
        gtk_window_present(GTK_WINDOW(window));
}

}  // namespace tamsel::platform::gtk
