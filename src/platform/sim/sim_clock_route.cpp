#include "platform/sim/sim_clock_route.hpp"

#include <fmt/format.h>

#include "base/json_parse.hpp"
#include "base/result.hpp"

namespace tamsel::platform::sim {

namespace {

Result<int64_t> read_advance_s(std::string_view body)
{
    auto parsed = json::parse_json(body);
    if (!parsed) return tl::unexpected(parsed.error());
    if (!parsed->is_object()) return fail("invalid", "the body is not a JSON object");
    const json::Value* seconds = parsed->find("advance_s");
    if (!seconds) return fail("invalid", "`advance_s` is missing");
    if (seconds->kind() != json::Value::Kind::Int || seconds->as_int() < 0 ||
        seconds->as_int() > MAX_ADVANCE_S)
        return fail("invalid", fmt::format("`advance_s` must be a whole number of seconds from 0 "
                                           "to {}",
                                           MAX_ADVANCE_S));
    return seconds->as_int();
}

}  // namespace

ControlReply advance_clock(SimClock& clock, std::string_view body)
{
    auto seconds = read_advance_s(body);
    if (!seconds) return ControlReply{400, seconds.error().text() + "\n", "text/plain"};
    clock.advance(std::chrono::seconds(*seconds));
    return ControlReply{200, fmt::format("{{\"wall_ms\":{}}}", clock.wall_ms())};
}

}  // namespace tamsel::platform::sim
