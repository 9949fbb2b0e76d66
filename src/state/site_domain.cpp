#include "state/site_domain.hpp"

#include "base/text_case.hpp"

namespace tamsel::state {
namespace {

void remove_prefix(std::string_view& text, std::string_view prefix)
{
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
}

void cut_at_first_of(std::string_view& text, std::string_view stops)
{
    size_t at = text.find_first_of(stops);
    if (at != std::string_view::npos) text = text.substr(0, at);
}

bool is_domain_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

}  // namespace

std::optional<std::string> normalize_domain(std::string_view text)
{
    const std::string lowered = to_lower(trim_space(text));
    std::string_view rest = lowered;
    remove_prefix(rest, "https://");
    remove_prefix(rest, "http://");
    cut_at_first_of(rest, "/?#");
    cut_at_first_of(rest, ":");
    remove_prefix(rest, "www.");
    while (rest.ends_with('.')) rest.remove_suffix(1);

    // A name with no dot is refused, so "localhost" gives none.
    if (rest.find('.') == std::string_view::npos || rest.starts_with('.') ||
        rest.find("..") != std::string_view::npos)
        return std::nullopt;
    for (char c : rest)
        if (!is_domain_char(c)) return std::nullopt;
    return std::string(rest);
}

}  // namespace tamsel::state
