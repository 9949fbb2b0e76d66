/*
 * Encodes text byte by byte: unreserved bytes and bytes in keep pass through unchanged, and every
 * other byte becomes '%' and two upper-case hex digits.
 */
#include "base/percent_encode.hpp"

namespace tamsel {
namespace {

// RFC 3986's unreserved characters, by byte: the locale has no say.
bool is_unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view text, std::string_view keep)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (is_unreserved(c) || keep.find(static_cast<char>(c)) != std::string_view::npos) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // High nibble, then low: the byte 0x2F gives "%2F".
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0x0f]);
        }
    }
    return out;
}

}  // namespace tamsel
