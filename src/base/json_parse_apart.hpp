#pragma once

// Reading a value that holds one very large list of texts, such as state.json
// with the adult-site list.

#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "base/packed_strings.hpp"
#include "base/result.hpp"

namespace tamsel::json {

// A value read with one large list of texts kept apart.
struct ValueAndStrings {
    Value value;
    // The texts, when they were taken out of the value.
    std::optional<PackedStrings> strings;
};

// The bytes a parser may read past the end of its text, in wide blocks.
inline constexpr size_t JSON_PADDING = 64;

// A text followed by JSON_PADDING bytes that may be read (their values do not
// matter): the parser reads it in place instead of copying it into a padded
// buffer of its own first.
struct PaddedText {
    std::string_view text;
};

// The strings of the array that is the member `key` of the root object `text`,
// and `text` with that array replaced by "[]", so that the rest reads as a small
// value. Nothing when no such member is found before a fault, the member is no
// array of strings, one of its strings holds an escape or is no JSON string, or a
// key before it holds an escape. Only the array is checked: the rest may still be
// no JSON.
struct ListCut {
    PackedStrings strings;
    std::string rest;
};
[[nodiscard]] std::optional<ListCut> cut_out_list(std::string_view text, std::string_view key);

// Parses as parse_json does, but when the value is an object with exactly one
// member `key` and that member is an array of strings, the strings go into
// `strings` and the member reads as an empty array: a list of a million
// domains would otherwise first become a million values. Otherwise the value
// is whole and `strings` empty, and readers report its faults as they would.
[[nodiscard]] Result<ValueAndStrings> parse_json_apart(std::string_view text, std::string_view key);
[[nodiscard]] Result<ValueAndStrings> parse_json_apart(PaddedText text, std::string_view key);

}  // namespace tamsel::json
