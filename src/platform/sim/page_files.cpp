/*
 * Decides from an Accept-Encoding value whether Brotli may be sent.
 */
#include "platform/sim/page_files.hpp"

#include "base/text_case.hpp"

namespace tamsel::platform::sim {

bool accepts_brotli(std::string_view accept_encoding)
{
    size_t start = 0;
    // The test is <= so that the item after the last comma is looked at, and an empty header
    // counts as one empty item.
    while (start <= accept_encoding.size()) {
        size_t end = accept_encoding.find(',', start);
        if (end == std::string_view::npos) end = accept_encoding.size();
        std::string_view item = trim_ascii_space(accept_encoding.substr(start, end - start));
        std::string_view name = trim_ascii_space(item.substr(0, item.find(';')));
        if (name == "br" || name == "*") {
            const auto q = item.find("q=");
            if (q == std::string_view::npos) return true;
            std::string_view value = trim_ascii_space(item.substr(q + 2));
            // q=0, q=0.0, q=0.000 refuse it; anything else accepts.
            if (value.find_first_not_of("0.") != std::string_view::npos) return true;
            // An explicit br with q=0 refuses at once, even if a later * would accept. A * with
            // q=0 only moves on, so "*;q=0, br" still accepts.
            if (name == "br") return false;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace tamsel::platform::sim
