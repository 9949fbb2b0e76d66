#pragma once

#include <string_view>

#include "base/json_value.hpp"
#include "base/result.hpp"

namespace tamsel::json {

// Deepest nesting of arrays and objects accepted; deeper input is refused
// instead of exhausting the stack of the readers that walk the value.
inline constexpr size_t MAX_DEPTH = 512;

// Parses one JSON value followed by nothing but white space.
// A syntax error is an Error with code "invalid" whose message names line and column.
[[nodiscard]] Result<Value> parse_json(std::string_view text);

}  // namespace tamsel::json
