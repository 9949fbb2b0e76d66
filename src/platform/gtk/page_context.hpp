#pragma once

// The one web context every window's page runs in.

#include <webkit2/webkit2.h>

namespace tamsel::platform::gtk {

// How often a web process measures its own memory to decide whether to give
// some back. WebKit's default is every 30 s, and each measurement reads the
// whole of /proc/self/smaps (tens of milliseconds of processor time): the pages are
// small and nowhere near the limits, so five minutes is plenty, and a hidden
// panel's web process is left asleep.
inline constexpr double PAGE_MEMORY_POLL_SECONDS = 300;

// A new context, owned by the caller: no data kept on disk, the smallest
// caches, and the memory measurement above. Requires: the main thread.
WebKitWebContext* make_page_context();

}  // namespace tamsel::platform::gtk
