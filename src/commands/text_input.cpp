#include "commands/text_input.hpp"

#include <cstdint>

namespace tamsel::commands {
namespace {

bool is_white(char32_t c)
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
           c == 0x205f || c == 0x3000;
}

// Decodes the code point at `pos`, giving its length; an invalid sequence reads as
// one byte that is not white space, so trimming stops there.
char32_t decode_at(std::string_view text, size_t pos, size_t& length)
{
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(pos);
    length = 1;
    if (lead < 0x80) return lead;
    size_t extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
    if (extra == 0 || pos + extra >= text.size()) return 0xfffd;
    char32_t c = lead & (0x3f >> extra);
    for (size_t i = 1; i <= extra; ++i) {
        uint8_t b = byte(pos + i);
        if ((b & 0xc0) != 0x80) return 0xfffd;
        c = (c << 6) | (b & 0x3f);
    }
    length = extra + 1;
    return c;
}

}  // namespace

std::string trim_input(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size()) {
        size_t length = 0;
        if (!is_white(decode_at(text, begin, length))) break;
        begin += length;
    }
    // Walks forward again so the end is found on character boundaries.
    size_t end = begin;
    size_t pos = begin;
    while (pos < text.size()) {
        size_t length = 0;
        bool white = is_white(decode_at(text, pos, length));
        pos += length;
        if (!white) end = pos;
    }
    return std::string(text.substr(begin, end - begin));
}

size_t char_count(std::string_view text)
{
    size_t count = 0;
    for (char c : text)
        if ((static_cast<uint8_t>(c) & 0xc0) != 0x80) ++count;
    return count;
}

}  // namespace tamsel::commands
