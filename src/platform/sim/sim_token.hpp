#pragma once

#include <string>

#include "base/result.hpp"

namespace tamsel::platform::sim {

// A fresh secret for the loopback bridge: 256 bits from the system's random
// source, as 64 lower-case hex digits. Fails only when no random source answers.
[[nodiscard]] Result<std::string> make_token();

// Compares in time that depends only on the lengths, so a caller cannot learn
// the token a byte at a time from response times.
bool token_equals(std::string_view given, std::string_view token);

}  // namespace tamsel::platform::sim
