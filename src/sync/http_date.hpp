#pragma once

#include <optional>
#include <string_view>

#include "state/corrected_clock.hpp"

namespace tamsel::sync {

// An RFC 2822 date ("Tue, 1 Jul 2003 10:52:37 +0200", the form of an HTTP `Date`
// header) as a UTC instant: the day name is optional but must match the date when
// given, seconds are optional, the zone is a numeric offset or one of the
// obsolete names (UT, GMT, the US zones, military letters counted as +0000).
// Nothing for any other text.
std::optional<state::Instant> parse_rfc2822(std::string_view text);

}  // namespace tamsel::sync
