#pragma once

// Percent-encoding for a part of an address (a path, a query name or value).

#include <string>
#include <string_view>

namespace tamsel {

// Every byte except A-Z, a-z, 0-9, '-', '.', '_', '~' and those in `keep` as
// "%XX" with upper-case hex digits.
std::string percent_encode(std::string_view text, std::string_view keep = "");

}  // namespace tamsel
