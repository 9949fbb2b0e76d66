#include "platform/gtk/window_events.hpp"

// Last: Xlib's macros would clash with names above.
#include <gdk/gdkx.h>

namespace tamsel::platform::gtk {
namespace {

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data)
{
    deliver(*static_cast<NativeWindow*>(data), WindowEvent::FocusGained);
    return FALSE;
}

// Whether X has the keyboard focus on `window`.
bool holds_x_focus(GtkWidget* window)
{
    GdkWindow* native = gtk_widget_get_window(window);
    if (!native || !GDK_IS_X11_WINDOW(native)) return false;
    Window focus = None;
    int revert_to = 0;
    XGetInputFocus(GDK_WINDOW_XDISPLAY(native), &focus, &revert_to);
    return focus == GDK_WINDOW_XID(native);
}

gboolean deliver_lasting_focus_loss(gpointer window)
{
    NativeWindow* native = native_window_of(GTK_WIDGET(window));
    if (native && !gtk_window_is_active(GTK_WINDOW(window)) && !holds_x_focus(GTK_WIDGET(window)))
        deliver(*native, WindowEvent::FocusLost);
    return G_SOURCE_REMOVE;
}

// A focus change may leave the window and come straight back: without a
// window manager, X moves the focus a window had from the pointer to the
// window itself when it asks for it, an out and an in that a loaded machine
// may deliver well after the window was shown. Only a loss that still
// stands once the events already queued are handled counts.
// A keyboard grab is told to the window as a focus loss too, though X keeps
// the focus on it: a global shortcut's key held down is one (the grab lasts
// till its release), and the window the shortcut showed would hide under the
// hand that is still pressing it. The window that X still focuses has lost
// nothing.
gboolean on_focus_out(GtkWidget* window, GdkEvent*, gpointer)
{
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, deliver_lasting_focus_loss, g_object_ref(window),
                    g_object_unref);
    return FALSE;
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data)
{
    auto* w = static_cast<NativeWindow*>(data);
    deliver(*w, w->dragging ? WindowEvent::DragOver : WindowEvent::DragEnter);
    w->dragging = true;
    return FALSE;
}

void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data)
{
    auto* w = static_cast<NativeWindow*>(data);
    w->dragging = false;
    deliver(*w, WindowEvent::DragLeave);
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data)
{
    auto* w = static_cast<NativeWindow*>(data);
    w->dragging = false;
    deliver(*w, WindowEvent::DragDrop);
    return FALSE;
}

// A page (or a WebDriver session) closing its view.
void on_view_close(WebKitWebView*, gpointer data)
{
    gtk_widget_hide(static_cast<NativeWindow*>(data)->window);
}

}  // namespace

void forward_window_events(NativeWindow& w)
{
    g_signal_connect(w.window, "focus-in-event", G_CALLBACK(on_focus_in), &w);
    g_signal_connect(w.window, "focus-out-event", G_CALLBACK(on_focus_out), &w);
    g_signal_connect(w.view, "drag-motion", G_CALLBACK(on_drag_motion), &w);
    g_signal_connect(w.view, "drag-leave", G_CALLBACK(on_drag_leave), &w);
    g_signal_connect(w.view, "drag-drop", G_CALLBACK(on_drag_drop), &w);
    g_signal_connect(w.view, "close", G_CALLBACK(on_view_close), &w);
}

}  // namespace tamsel::platform::gtk
