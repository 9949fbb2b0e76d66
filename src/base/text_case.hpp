#pragma once

#include <string>
#include <string_view>

namespace tamsel {

// The UTF-8 text with its first character in upper case and the rest unchanged.
// A character whose upper case is more than one character (ß gives SS) is replaced
// by all of them. Text that does not start with valid UTF-8 is returned unchanged.
std::string upper_first(std::string_view text);
// The UTF-8 text with its first character in lower case and the rest unchanged.
// Text that does not start with valid UTF-8 is returned unchanged.
std::string lower_first(std::string_view text);
// The whole UTF-8 text in lower case; bytes that are not valid UTF-8 are kept.
std::string to_lower(std::string_view text);
// Whether the character at `index` (counted in characters, not bytes) is an
// upper-case letter. False past the end or at invalid UTF-8.
bool is_upper_at(std::string_view text, size_t index);
// The text without the Unicode white space around it.
std::string_view trim_space(std::string_view text);
// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or values
// past U+10FFFF).
bool is_valid_utf8(std::string_view text);
// The text without the ASCII white space (blank, tab, line feed, CR, FF, VT) around it.
std::string_view trim_ascii_space(std::string_view text);
// The first `count` characters (Unicode scalar values, not bytes) of UTF-8 text;
// the whole text when it has no more.
std::string_view first_chars(std::string_view text, size_t count);
// At most `count` characters of a text quoted in a message or a log line, with
// "…" when it was cut, so that no outside input makes a message unbounded.
std::string excerpt(std::string_view text, size_t count = 160);

}  // namespace tamsel
