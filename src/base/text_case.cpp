// UTF-8 decoding and case mapping by hand, on the C library's one-to-one case
// tables plus the multi-character mappings below.
//
// Why not a library: compared with ICU 72 (ucasemap_utf8ToUpper/ToLower,
// u_isupper, UCHAR_UPPERCASE) and libunistring 1.0 (u8_toupper/u8_tolower,
// uc_is_upper, u8_check) over every Unicode scalar value. The lower case of each
// single character agrees with both, and the UTF-8 check agreed with u8_check on
// two million random byte strings. What differs would change answers the
// program gives today:
// - libunistring replaces bytes that are not UTF-8 with U+FFFD in to_lower, where
//   this file keeps them in place (a test holds it);
// - both lower a final capital sigma by its context (ΑΣ gives ας, here ασ);
// - both map 31 Greek letters to several characters in upper case (ὐ gives Υ̓)
//   where this file leaves them;
// - their upper-case tests take fewer letters than the C library's: the 31
//   titlecase letters (ǅ, ᾈ ...) are upper case here and not in ICU's Uppercase
//   property; libunistring's uc_is_upper differs on 549 in all (ℂ among them).
// ICU would also put a library of some 30 MB under the lowest layer of both
// programs and of the privileged hosts writer, which needs no case mapping.
//
// FIXME: The upper-case table lacks the 31 Greek multi-character mappings the
// libraries apply; add them when a text that holds one matters.

#include "base/text_case.hpp"

#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace tamsel {

namespace {

struct Decoded {
    char32_t code;
    size_t length;
};

std::optional<Decoded> decode_first(std::string_view s)
{
    if (s.empty()) return std::nullopt;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    if (c < 0x80) return Decoded{c, 1};
    size_t n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
    if (n == 0 || c > 0xf4 || s.size() < n) return std::nullopt;
    char32_t code = c & (0x7f >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xc0) != 0x80) return std::nullopt;
        code = (code << 6) | (b(i) & 0x3f);
    }
    static constexpr char32_t MIN[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < MIN[n] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return std::nullopt;
    return Decoded{code, n};
}

void encode(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// The unconditional upper-case mappings that give more than one character. The
// C library's towupper maps one character to one and leaves these unchanged.
struct Special {
    char32_t from;
    char32_t to[3];
};
constexpr Special SPECIAL[] = {
    {0x00df, {0x53, 0x53}},          {0x0149, {0x2bc, 0x4e}},         {0x01f0, {0x4a, 0x30c}},
    {0x0390, {0x399, 0x308, 0x301}}, {0x03b0, {0x3a5, 0x308, 0x301}}, {0x0587, {0x535, 0x552}},
    {0x1e96, {0x48, 0x331}},         {0x1e97, {0x54, 0x308}},         {0x1e98, {0x57, 0x30a}},
    {0x1e99, {0x59, 0x30a}},         {0x1e9a, {0x41, 0x2be}},         {0xfb00, {0x46, 0x46}},
    {0xfb01, {0x46, 0x49}},          {0xfb02, {0x46, 0x4c}},          {0xfb03, {0x46, 0x46, 0x49}},
    {0xfb04, {0x46, 0x46, 0x4c}},    {0xfb05, {0x53, 0x54}},          {0xfb06, {0x53, 0x54}},
    {0xfb13, {0x544, 0x546}},        {0xfb14, {0x544, 0x535}},        {0xfb15, {0x544, 0x53b}},
    {0xfb16, {0x54e, 0x546}},        {0xfb17, {0x544, 0x53d}},
};

locale_t utf8_locale()
{
    // Made once and never freed: towupper_l needs it for the life of the process.
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

void append_upper(std::string& out, char32_t c)
{
    for (const auto& s : SPECIAL) {
        if (s.from == c) {
            for (char32_t t : s.to)
                if (t != 0) encode(out, t);
            return;
        }
    }
    // Greek letters with a subscript iota: the capital letter followed by capital iota.
    if (c >= 0x1f80 && c <= 0x1faf) {
        static constexpr char32_t BASE[] = {0x1f08, 0x1f28, 0x1f68};
        encode(out, BASE[(c - 0x1f80) / 16] + (c & 7));
        encode(out, 0x399);
        return;
    }
    if (c < 0x80) {
        encode(out, (c >= 'a' && c <= 'z') ? c - 0x20 : c);
        return;
    }
    locale_t loc = utf8_locale();
    encode(out, loc ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), loc)) : c);
}

void append_lower(std::string& out, char32_t c)
{
    // The one unconditional lower-case mapping to more than one character.
    if (c == 0x0130) {
        encode(out, 0x69);
        encode(out, 0x307);
        return;
    }
    if (c < 0x80) {
        encode(out, (c >= 'A' && c <= 'Z') ? c + 0x20 : c);
        return;
    }
    locale_t loc = utf8_locale();
    encode(out, loc ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc)) : c);
}

bool is_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
           c == 0x205f || c == 0x3000;
}

// The length in bytes of the white space at the end of the text.
size_t trailing_space(std::string_view s)
{
    size_t end = s.size();
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xc0) == 0x80 &&
               end - start < 4)
            --start;
        auto d = decode_first(s.substr(start, end - start));
        if (!d || d->length != end - start || !is_space(d->code)) break;
        end = start;
    }
    return s.size() - end;
}

}  // namespace

std::string lower_first(std::string_view text)
{
    auto first = decode_first(text);
    if (!first) return std::string(text);
    std::string out;
    out.reserve(text.size() + 2);
    append_lower(out, first->code);
    out.append(text.substr(first->length));
    return out;
}

bool is_upper_at(std::string_view text, size_t index)
{
    for (;;) {
        auto d = decode_first(text);
        if (!d) return false;
        if (index == 0) {
            if (d->code < 0x80) return d->code >= 'A' && d->code <= 'Z';
            locale_t loc = utf8_locale();
            return loc && iswupper_l(static_cast<wint_t>(d->code), loc) != 0;
        }
        --index;
        text.remove_prefix(d->length);
    }
}

std::string_view trim_space(std::string_view text)
{
    for (;;) {
        auto d = decode_first(text);
        if (!d || !is_space(d->code)) break;
        text.remove_prefix(d->length);
    }
    text.remove_suffix(trailing_space(text));
    return text;
}

std::string upper_first(std::string_view text)
{
    auto first = decode_first(text);
    if (!first) return std::string(text);
    std::string out;
    out.reserve(text.size() + 4);
    append_upper(out, first->code);
    out.append(text.substr(first->length));
    return out;
}

bool is_valid_utf8(std::string_view text)
{
    while (!text.empty()) {
        auto d = decode_first(text);
        if (!d) return false;
        text.remove_prefix(d->length);
    }
    return true;
}

std::string_view trim_ascii_space(std::string_view text)
{
    auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view first_chars(std::string_view text, size_t count)
{
    // A character starts at every byte that does not continue a UTF-8 sequence.
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) continue;
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

std::string excerpt(std::string_view text, size_t count)
{
    std::string_view kept = first_chars(text, count);
    if (kept.size() == text.size()) return std::string(text);
    return std::string(kept) + "\u2026";
}

}  // namespace tamsel

namespace tamsel {

std::string to_lower(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        auto d = decode_first(text);
        if (!d) {
            out += text.front();
            text.remove_prefix(1);
            continue;
        }
        append_lower(out, d->code);
        text.remove_prefix(d->length);
    }
    return out;
}

}  // namespace tamsel
