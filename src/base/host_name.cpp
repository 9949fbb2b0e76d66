/*
 * Checks and normalizes host names: append_host_name trims and lower-cases while it copies, and
 * is_plain_host_name checks an already normal name with one lookup per byte in a table built at
 * compile time.
 */
#include "base/host_name.hpp"

#include <array>
#include <cstdint>

#include "base/text_case.hpp"

namespace tamsel {

namespace {

enum Kind : uint8_t { OTHER, PLAIN, DOT };

constexpr std::array<uint8_t, 256> kinds()
{
    std::array<uint8_t, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c) table[c] = PLAIN;
    for (int c = '0'; c <= '9'; ++c) table[c] = PLAIN;
    table['-'] = PLAIN;
    table['.'] = DOT;
    return table;
}

constexpr std::array<uint8_t, 256> KINDS = kinds();

}  // namespace

bool append_host_name(std::string& out, std::string_view domain)
{
    const std::string_view name = trim_space(domain);
    bool has_dot = false;
    char previous = '.';  // a leading dot reads as ".." with an imagined dot before it
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            // The Kelvin sign is the one non-ASCII letter whose lower case is ASCII.
            if (name.substr(i, 3) != "\xE2\x84\xAA") return false;
            c = 'k';
            // The sequence is three bytes long, so i skips the two after the first.
            i += 2;
        } else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) {
            return false;
        }
        if (c == '.') {
            // "a..b" fails here at the second dot, with "a." already appended to out.
            if (previous == '.') return false;
            has_dot = true;
        }
        out += c;
        previous = c;
    }
    // A name needs at least one dot: "localhost" answers false, "a.b" true.
    return has_dot;
}

bool is_plain_host_name(std::string_view domain)
{
    bool has_dot = false;
    // Starting as DOT makes a leading dot fail the same way as "..".
    uint8_t previous = DOT;
    for (const char c : domain) {
        const uint8_t kind = KINDS[static_cast<unsigned char>(c)];
        if (kind == OTHER || (kind == DOT && previous == DOT)) return false;
        has_dot |= kind == DOT;
        previous = kind;
    }
    return has_dot;
}

}  // namespace tamsel
