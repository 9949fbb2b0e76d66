#pragma once

// Where a window sits and how large it is: positions the program gives in
// the primary monitor's logical or physical pixels, a bottom-left corner the
// window keeps as its height changes, a size the user cannot change, and
// raising with the focus. Main thread only.

#include "platform/gtk/native_window.hpp"

namespace tamsel::platform::gtk {

// In which pixels a position is given.
enum class Pixels { Logical, Physical };

// `p` on the primary monitor as GDK's coordinates of the whole screen.
GdkPoint screen_point(const NativeWindow& w, Point p, Pixels pixels);

// Moves `w` so its top-left corner is at `corner`; it no longer keeps a
// bottom-left corner.
void move_to(NativeWindow& w, GdkPoint corner);

// Moves `w` so its bottom-left corner is at `corner`, and keeps it there as
// its height changes (set_size).
void keep_bottom_left(NativeWindow& w, GdkPoint corner);

// Centres `w` in the work area of its monitor.
void center(NativeWindow& w);

// Gives `w`'s page `width` x `height` pixels, a size the user cannot change.
void set_size(NativeWindow& w, double width, double height);

// The user cannot resize the window: its smallest and largest sizes are the
// one given (see the .cpp).
void fix_size(GtkWindow* window, int width, int height);

// Raises the window and gives it the keyboard focus.
void present(GtkWidget* window);

}  // namespace tamsel::platform::gtk
