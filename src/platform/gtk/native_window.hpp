#pragma once

// One desktop window on GTK: the GtkWindow, the WebKitGTK view that fills it and
// what the window keeps between calls. The windows port owns these records;
// the files beside it (drawing, placement, window events, view loads) work on
// them. Main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/windows.hpp"

namespace tamsel::platform::gtk {

struct NativeWindow {
    std::string label;
    WindowOptions options;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    Windows::EventHandler handler;
    bool dragging = false;
    // Without a compositor: the part of the window the page drew, which is all
    // the window shows and all that takes clicks. None while composited.
    cairo_region_t* shape = nullptr;
    // Without a compositor: the page as last drawn, which each frame redraws
    // only where it changed, while the window is mapped; and the X window that
    // was cut to `shape`.
    cairo_surface_t* page = nullptr;
    unsigned long shaped_xid = 0;
    // The bottom-left corner (GDK's coordinates) the window keeps as its height
    // changes, when it was placed by it.
    std::optional<GdkPoint> bottom_left;
    // Left to no window manager (override-redirect).
    bool unmanaged = false;
};

// The NativeWindow behind a GtkWindow, for callbacks that may outlive it: set
// as the window is built, cleared before the record goes.
inline constexpr const char* NATIVE_WINDOW_KEY = "tamsel-native-window";

// The record behind `window`, or null once it is gone.
inline NativeWindow* native_window_of(GtkWidget* window)
{
    return static_cast<NativeWindow*>(g_object_get_data(G_OBJECT(window), NATIVE_WINDOW_KEY));
}

// Hands `event` to the window's handler, if it has one.
inline void deliver(NativeWindow& w, WindowEvent event)
{
    if (w.handler) w.handler(event);
}

}  // namespace tamsel::platform::gtk
