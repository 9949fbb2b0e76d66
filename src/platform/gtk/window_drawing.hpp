#pragma once

// How the windows draw, on a screen with a compositor and on one without.
// With one, a window is transparent where its page is and the page is
// composited by the web process. Without one a transparent pixel shows black:
// the window is cut to the part its page drew and painted over white.
// Main thread only.

#include <webkit2/webkit2.h>

#include "platform/gtk/native_window.hpp"

namespace tamsel::platform::gtk {

// New view settings that suit the screen's compositing now.
WebKitSettings* page_settings();

// Sets how `settings`' views draw, after the screen's compositing.
void follow_compositing(WebKitSettings* settings);

// Gives a window not yet realized the screen's visual with an alpha channel
// and leaves its painting to the program.
void make_transparent(GtkWidget* window);

// Draws `w` as its screen needs from now on: its view's background is clear.
// `w` outlives its window.
void draw_window(NativeWindow& w);

// Puts the whole window back after a change of compositing: the next frame
// cuts it again if it must.
void drop_shape(NativeWindow& w);

// Where a window must be drawn again: the rectangles of `cr`'s clip, which
// its page changed (a pose of two mascots far apart is two small rectangles,
// whose bounds would be most of the window), each grown to whole pixels, or
// the clip's bounds where it is no list of rectangles; within `whole`.
cairo_region_t* changed_region(cairo_t* cr, const cairo_rectangle_int_t& whole);

// Frees the shape; the window goes with it.
void free_shape(NativeWindow& w);

}  // namespace tamsel::platform::gtk
