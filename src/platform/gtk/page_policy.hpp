#pragma once

// What the windows' views may load. They show the program's own pages and
// nothing else: a link, a drop, a redirect or a script that would take a view
// (or a frame in it) anywhere else is refused, as the page bridge would answer
// whatever page a view showed. A web link the user clicks opens in the user's
// browser instead.

#include <string_view>

namespace tamsel::platform::gtk {

enum class PageNavigation {
    Load,           // One of the program's pages.
    OpenInBrowser,  // A web link the user clicked: the browser shows it.
    Refuse,
};

// Whether `uri` (as the view reports it, normalised) is one of the program's pages.
bool is_own_page(std::string_view uri);

// Where a request for `uri` goes. `clicked` is a link the user activated (a
// click or a key, not a script); `new_window` asks for a window of its own,
// which a view never opens.
PageNavigation judge_navigation(std::string_view uri, bool clicked, bool new_window);

}  // namespace tamsel::platform::gtk
