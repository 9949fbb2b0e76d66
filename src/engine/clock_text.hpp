#pragma once

// Local clock times as the notices write them: "7:05 AM".

#include <string>
#include <string_view>

#include "state/corrected_clock.hpp"

namespace tamsel::engine {

// "%-I:%M %p" of the local time of the instant.
std::string clock_text(state::Instant instant);
// clock_text of an RFC 3339 text; the empty text when it does not read.
std::string format_clock_time(std::string_view rfc3339);
// "%H:%M" of the local time of the instant.
std::string local_hhmm(state::Instant instant);

}  // namespace tamsel::engine
