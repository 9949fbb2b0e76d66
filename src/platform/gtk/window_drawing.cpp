#include "platform/gtk/window_drawing.hpp"

#include <gdk/gdkx.h>
#include <X11/extensions/shape.h>

#include <cmath>
#include <vector>

namespace tamsel::platform::gtk {
namespace {

// Cuts the X window to `region`, or puts it whole again with none. Set on the X
// window itself and not through GDK: GDK would clip every later redraw to its
// record of the shape, and a page growing past its last shape would never be
// drawn there. The bounding shape also bounds where the window takes clicks.
void set_x_shape(NativeWindow& w, const cairo_region_t* region)
{
    GdkWindow* window = gtk_widget_get_window(w.window);
    if (!window || !GDK_IS_X11_WINDOW(window)) return;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const Window xid = GDK_WINDOW_XID(window);
    if (!region) {
        XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
        w.shaped_xid = 0;
        return;
    }
    std::vector<XRectangle> rectangles(std::size_t(cairo_region_num_rectangles(region)));
    for (int i = 0; i < int(rectangles.size()); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        rectangles[std::size_t(i)] = XRectangle{short(r.x), short(r.y), static_cast<unsigned short>(r.width),
                                                static_cast<unsigned short>(r.height)};
    }
    XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, rectangles.data(), int(rectangles.size()),
                            ShapeSet, YXBanded);
    w.shaped_xid = xid;
}

// Without a compositor a transparent pixel shows black. The page is drawn
// aside, the window takes the shape of what it drew (more than half opaque),
// and that is painted over an opaque white, so the window is its cards and
// nothing else: no black around them, and clicks beside them reach the
// window below. The page drawn aside is kept, and each frame draws again
// and looks again for the shape only where the page changed (a pose of a
// mascot is a small part of the window).
void draw_shaped(NativeWindow& w, cairo_t* cr)
{
    const int width = gtk_widget_get_allocated_width(w.window);
    const int height = gtk_widget_get_allocated_height(w.window);
    const cairo_rectangle_int_t whole{0, 0, width, height};
    cairo_region_t* changed = nullptr;
    if (w.page && cairo_image_surface_get_width(w.page) == width &&
        cairo_image_surface_get_height(w.page) == height) {
        changed = changed_region(cr, whole);
    } else {
        if (w.page) cairo_surface_destroy(w.page);
        w.page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        changed = cairo_region_create_rectangle(&whole);
    }
    if (cairo_region_is_empty(changed)) {
        cairo_region_destroy(changed);
        return;
    }

    cairo_t* page_cr = cairo_create(w.page);
    gdk_cairo_region(page_cr, changed);
    cairo_clip(page_cr);
    cairo_set_operator(page_cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(page_cr);
    cairo_set_operator(page_cr, CAIRO_OPERATOR_OVER);
    gtk_container_propagate_draw(GTK_CONTAINER(w.window), GTK_WIDGET(w.view), page_cr);
    cairo_destroy(page_cr);
    cairo_surface_flush(w.page);

    cairo_region_t* drawn = w.shape ? cairo_region_copy(w.shape) : cairo_region_create();
    cairo_region_subtract(drawn, changed);
    for (int i = 0; i < cairo_region_num_rectangles(changed); ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(changed, i, &r);
        cairo_surface_t* part = cairo_surface_create_for_rectangle(w.page, r.x, r.y, r.width, r.height);
        cairo_region_t* drawn_there = gdk_cairo_region_create_from_surface(part);
        cairo_surface_destroy(part);
        cairo_region_translate(drawn_there, r.x, r.y);
        cairo_region_union(drawn, drawn_there);
        cairo_region_destroy(drawn_there);
    }
    cairo_region_intersect_rectangle(drawn, &whole);
    cairo_region_destroy(changed);

    GdkWindow* window = gtk_widget_get_window(w.window);
    const unsigned long xid = window && GDK_IS_X11_WINDOW(window) ? GDK_WINDOW_XID(window) : 0;
    if (w.shape && cairo_region_equal(w.shape, drawn) && w.shaped_xid == xid) {
        cairo_region_destroy(drawn);
    } else {
        // A window cut to nothing counts as hidden, and the page stops drawing
        // into it: one pixel of it stays.
        if (cairo_region_is_empty(drawn)) {
            const cairo_rectangle_int_t first{0, 0, 1, 1};
            cairo_region_t* pixel = cairo_region_create_rectangle(&first);
            set_x_shape(w, pixel);
            cairo_region_destroy(pixel);
        } else {
            set_x_shape(w, drawn);
        }
        if (w.shape) cairo_region_destroy(w.shape);
        w.shape = drawn;
    }

    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, w.page, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The page drawn aside is not kept while the window is not on screen: it is
// drawn whole again when it is.
void on_unmap(GtkWidget*, gpointer data)
{
    auto& w = *static_cast<NativeWindow*>(data);
    if (w.page) cairo_surface_destroy(w.page);
    w.page = nullptr;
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

// A page's scrolling box is scrolled by the web process, which draws what
// scrolls into view, and not by its compositor as a layer of its own. Such a
// layer inside the panel's rounded corners is clipped to them on every frame
// the page composites, over the whole box: without a GPU that clip costs Mesa
// five times what the rest of the frame costs, and a mascot's pose makes a few
// frames. The panel scrolls rarely and little. A WebKit without the feature
// scrolls as it does.
void scroll_in_the_page(WebKitSettings* settings)
{
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (g_strcmp0(webkit_feature_get_identifier(feature), "AsyncOverflowScrolling") == 0)
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    webkit_feature_list_unref(features);
}

}  // namespace

cairo_region_t* changed_region(cairo_t* cr, const cairo_rectangle_int_t& whole)
{
    cairo_region_t* changed = cairo_region_create();
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    if (list->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            const int x = int(std::floor(r.x));
            const int y = int(std::floor(r.y));
            const cairo_rectangle_int_t cell{x, y, int(std::ceil(r.x + r.width)) - x,
                                             int(std::ceil(r.y + r.height)) - y};
            cairo_region_union_rectangle(changed, &cell);
        }
    } else {
        GdkRectangle clip;
        if (gdk_cairo_get_clip_rectangle(cr, &clip)) cairo_region_union_rectangle(changed, &clip);
    }
    cairo_rectangle_list_destroy(list);
    cairo_region_intersect_rectangle(changed, &whole);
    return changed;
}

WebKitSettings* page_settings()
{
    WebKitSettings* settings = webkit_settings_new();
    scroll_in_the_page(settings);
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
    g_signal_connect(w.window, "unmap", G_CALLBACK(on_unmap), &w);
}

void drop_shape(NativeWindow& w)
{
    if (w.shape) {
        set_x_shape(w, nullptr);
        cairo_region_destroy(w.shape);
        w.shape = nullptr;
    }
    on_unmap(w.window, &w);
    gtk_widget_queue_draw(w.window);
}

void free_shape(NativeWindow& w)
{
    if (w.shape) cairo_region_destroy(w.shape);
    w.shape = nullptr;
    on_unmap(w.window, &w);
}

}  // namespace tamsel::platform::gtk
