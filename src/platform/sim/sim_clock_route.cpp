/*
 * Serves the route that moves the simulated clock: it checks the request body, advances the clock
 * by whole seconds and answers with the wall time that results.
 */
#include "platform/sim/sim_clock_route.hpp"

#include <fmt/format.h>

namespace tamsel::platform::sim {

ControlReply advance_clock(SimClock& clock, const ControlRequest& request)
{
    // Each check returns before the clock is touched; 0 passes them and still wakes every waiting
    // sleep, which finds its deadline unmoved and waits again.
    if (!request.body.is_object()) return control_error(400, "the body is not a JSON object");
    const json::Value* seconds = body_member(request, "advance_s");
    if (!seconds) return control_error(400, "`advance_s` is missing");
    if (seconds->kind() != json::Value::Kind::Int || seconds->as_int() < 0 ||
        seconds->as_int() > MAX_ADVANCE_S)
        return control_error(
            400, fmt::format("`advance_s` must be a whole number of seconds from 0 to {}",
                             MAX_ADVANCE_S));
    clock.advance(std::chrono::seconds(seconds->as_int()));
    ControlReply reply;
    reply.json = fmt::format("{{\"wall_ms\":{}}}", clock.wall_ms());
    return reply;
}

void add_clock_routes(ControlRoutes& routes, SimClock& clock)
{
    routes.add("POST", "/control/clock",
               [&clock](const ControlRequest& request) { return advance_clock(clock, request); });
}

}  // namespace tamsel::platform::sim
