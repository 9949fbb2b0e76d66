#include "platform/gtk/page_policy.hpp"

#include <string>

#include "platform/gtk/page_scheme.hpp"

namespace tamsel::platform::gtk {
namespace {

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A web address with a host: "http://x…" or "https://x…".
bool is_web_link(std::string_view uri)
{
    for (std::string_view scheme : {"http://", "https://"})
        if (starts_with(uri, scheme) && uri.size() > scheme.size() && uri[scheme.size()] != '/')
            return true;
    return false;
}

}  // namespace

bool is_own_page(std::string_view uri)
{
    // The view hands the address normalised: scheme and host in lower case,
    // no user part; anything else before the path is another origin.
    return starts_with(uri, page_url(""));
}

PageNavigation judge_navigation(std::string_view uri, bool clicked, bool new_window)
{
    if (is_own_page(uri) && !new_window) return PageNavigation::Load;
    if (clicked && is_web_link(uri)) return PageNavigation::OpenInBrowser;
    return PageNavigation::Refuse;
}

}  // namespace tamsel::platform::gtk
