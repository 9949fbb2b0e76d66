#include "platform/gtk/window_drawing.hpp"

namespace tamsel::platform::gtk {
namespace {

// Without a compositor a transparent pixel shows black. The page is drawn
// aside, the window takes the shape of what it drew (more than half opaque),
// and that is painted over an opaque white, so the window is its cards and
// nothing else: no black around them, and clicks beside them reach the
// window below.
void draw_shaped(NativeWindow& w, cairo_t* cr)
{
    const int width = gtk_widget_get_allocated_width(w.window);
    const int height = gtk_widget_get_allocated_height(w.window);
    cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* page_cr = cairo_create(page);
    gtk_container_propagate_draw(GTK_CONTAINER(w.window), GTK_WIDGET(w.view), page_cr);
    cairo_destroy(page_cr);
    cairo_surface_flush(page);

    cairo_region_t* drawn = gdk_cairo_region_create_from_surface(page);
    // A window cut to nothing counts as hidden, and the page stops drawing
    // into it: one pixel of it stays.
    if (cairo_region_is_empty(drawn)) {
        const cairo_rectangle_int_t pixel{0, 0, 1, 1};
        cairo_region_union_rectangle(drawn, &pixel);
    }
    if (w.shape && cairo_region_equal(w.shape, drawn)) {
        cairo_region_destroy(drawn);
    } else {
        gtk_widget_shape_combine_region(w.window, drawn);
        if (w.shape) cairo_region_destroy(w.shape);
        w.shape = drawn;
    }

    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, page, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(page);
}

// The window's surface keeps the last frame, and the page draws translucent
// parts over whatever is there: each frame starts from a cleared surface, or
// old screens show through and translucent backgrounds whiten frame by frame.
gboolean on_draw(GtkWidget* window, cairo_t* cr, gpointer data)
{
    if (gdk_screen_is_composited(gtk_widget_get_screen(window))) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        return FALSE;
    }
    draw_shaped(*static_cast<NativeWindow*>(data), cr);
    return TRUE;
}

}  // namespace

WebKitSettings* page_settings()
{
    WebKitSettings* settings = webkit_settings_new();
    follow_compositing(settings);
    return settings;
}

// On a composited screen the pages are composited by the web process (on the
// GPU, or by Mesa on the processor): drawn without that, a transparent view
// paints each change over what it drew before, so translucent backgrounds
// whiten where anything moves (a square around the mascot) and old screens
// show through. On a screen without a compositor the windows are drawn over
// white and cut to what the page drew (draw_shaped), which needs the page
// drawn by the processor into any surface.
void follow_compositing(WebKitSettings* settings)
{
    GdkScreen* screen = gdk_screen_get_default();
    const bool composited = screen && gdk_screen_is_composited(screen);
    webkit_settings_set_hardware_acceleration_policy(
        settings, composited ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                             : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void make_transparent(GtkWidget* window)
{
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
        gtk_widget_set_visual(window, rgba);
    gtk_widget_set_app_paintable(window, TRUE);
}

void draw_window(NativeWindow& w)
{
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w.view, &clear);
    g_signal_connect(w.window, "draw", G_CALLBACK(on_draw), &w);
}

void drop_shape(NativeWindow& w)
{
    if (w.shape) {
        gtk_widget_shape_combine_region(w.window, nullptr);
        cairo_region_destroy(w.shape);
        w.shape = nullptr;
    }
    gtk_widget_queue_draw(w.window);
}

void free_shape(NativeWindow& w)
{
    if (w.shape) cairo_region_destroy(w.shape);
    w.shape = nullptr;
}

}  // namespace tamsel::platform::gtk
