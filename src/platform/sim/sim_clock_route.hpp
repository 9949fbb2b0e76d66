#pragma once

// The control route that moves the simulated clock:
//
//   POST /control/clock   {"advance_s": N}  ->  {"wall_ms": the simulated wall time after}
//
// N is a whole number of seconds from 0 to ten years; anything else is refused
// with 400 and {"error": what was wrong}, and the clock stays where it was.

#include <cstdint>

#include "platform/sim/control_routes.hpp"
#include "platform/sim/sim_clock.hpp"

namespace tamsel::platform::sim {

inline constexpr int64_t MAX_ADVANCE_S = 3650LL * 24 * 60 * 60;

// The route's answer to one request.
ControlReply advance_clock(SimClock& clock, const ControlRequest& request);

// Requires: `clock` outlives the server.
void add_clock_routes(ControlRoutes& routes, SimClock& clock);

}  // namespace tamsel::platform::sim
