#pragma once

// The control route that moves the simulated clock:
//
//   POST /control/clock   {"advance_s": N}  ->  {"wall_ms": the simulated wall time after}
//
// N is a whole number of seconds from 0 to ten years; anything else is refused
// with 400 and a line that says what was wrong. The page server checks the token
// before the body comes here.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sim/sim_clock.hpp"

namespace tamsel::platform::sim {

inline constexpr int64_t MAX_ADVANCE_S = 3650LL * 24 * 60 * 60;

struct ControlReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
};

ControlReply advance_clock(SimClock& clock, std::string_view body);

}  // namespace tamsel::platform::sim
