#pragma once

// What a window's view loads: only the program's pages (page_policy.hpp
// judges each request), a web link the user clicks goes to the browser, and
// when the views' shared web process ends (a crash, the system killing it,
// WebKit ending it while a page loads: page_reload.hpp) every view is blank and
// deaf and loads its page again in the process that takes its place, shown or
// not. Main thread only.

#include "platform/gtk/gtk_windows.hpp"
#include "platform/gtk/native_window.hpp"

namespace tamsel::platform::gtk {

// Requires: `w` and `open_link` outlive the view.
void guard_view_loads(NativeWindow& w, const OpenLinkFn& open_link);

}  // namespace tamsel::platform::gtk
