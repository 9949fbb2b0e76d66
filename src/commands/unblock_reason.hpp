#pragma once

// The reason given for an unblock request or for ending a block early.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tamsel::commands {

inline constexpr size_t MAX_REASON_CHARS = 2000;

// The trimmed reason; `invalid` "Say why in a few words." when nothing is left,
// `invalid` "Keep the reason under 2000 characters." when more than 2000 characters are.
[[nodiscard]] Result<std::string> check_reason(std::string_view reason);

}  // namespace tamsel::commands
