#pragma once

// What a window tells its handler: the focus it gains and loses, and a drag
// over its view. A focus loss counts only once it lasts (see the .cpp). A page
// closing its view only hides the window: the windows live as long as the
// program. Main thread only.

#include "platform/gtk/native_window.hpp"

namespace tamsel::platform::gtk {

// Requires: `w` outlives its window; the window is found by native_window_of.
void forward_window_events(NativeWindow& w);

}  // namespace tamsel::platform::gtk
