#pragma once

#include <string>
#include <string_view>

namespace tamsel {

// The UTF-8 text with its first character in upper case and the rest unchanged.
// A character whose upper case is more than one character (ß gives SS) is replaced
// by all of them. Text that does not start with valid UTF-8 is returned unchanged.
std::string upper_first(std::string_view text);

}  // namespace tamsel
