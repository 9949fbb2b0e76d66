#pragma once

// Texts typed by the user, as the commands check them.

#include <cstddef>
#include <string>
#include <string_view>

namespace tamsel::commands {

// The text without the white space around it: ASCII white space and the other
// Unicode White_Space characters (no-break space, ideographic space, line and
// paragraph separators ...).
std::string trim_input(std::string_view text);

// The number of characters (code points) of UTF-8 text; a stray byte counts as one.
size_t char_count(std::string_view text);

}  // namespace tamsel::commands
