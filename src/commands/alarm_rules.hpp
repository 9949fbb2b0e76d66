#pragma once

// Rules shared by the alarm commands and the quick-block commands.

#include <cstdint>

#include "base/result.hpp"

namespace tamsel::commands {

inline constexpr uint32_t MIN_BLOCK_MINUTES = 5;
inline constexpr uint32_t MAX_BLOCK_MINUTES = 720;

// A block length: 5 to 720 minutes, else `invalid` "A block lasts 5 minutes to 12 hours.".
[[nodiscard]] Result<void> check_block_minutes(uint32_t minutes);

}  // namespace tamsel::commands
