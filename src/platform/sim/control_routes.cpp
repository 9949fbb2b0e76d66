/*
 * Keeps the control API's route table, keyed by method and path, and builds error replies whose
 * JSON body is an object holding the message under "error". The body helpers look a key up in a
 * JSON object body; a body that is not an object, a missing key or a value of another kind answers
 * none.
 */
#include "platform/sim/control_routes.hpp"

#include "base/record.hpp"

namespace tamsel::platform::sim {
namespace {

struct ControlError {
    std::string error;
};

}  // namespace
}  // namespace tamsel::platform::sim

namespace tamsel::record {

template <>
struct Record<platform::sim::ControlError> {
    static constexpr std::string_view name = "ControlError";
    static constexpr auto fields =
        std::make_tuple(field("error", &platform::sim::ControlError::error));
};

}  // namespace tamsel::record

namespace tamsel::platform::sim {

ControlReply control_error(int status, std::string_view message)
{
    ControlReply reply;
    reply.status = status;
    reply.json = record::to_compact_text(ControlError{std::string(message)});
    return reply;
}

void ControlRoutes::add(std::string method, std::string path, ControlHandler handler)
{
    // Assigning replaces any handler already added for the same method and path.
    routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

const ControlHandler* ControlRoutes::find(std::string_view method, std::string_view path) const
{
    // Method and path must match exactly, byte for byte, so "get" does not reach a "GET" route.
    for (const auto& [key, handler] : routes_)
        if (key.first == method && key.second == path) return &handler;
    return nullptr;
}

bool ControlRoutes::knows_path(std::string_view path) const
{
    for (const auto& [key, _] : routes_)
        if (key.second == path) return true;
    return false;
}

const json::Value* body_member(const ControlRequest& request, std::string_view key)
{
    // A null or array body answers none for every key.
    if (!request.body.is_object()) return nullptr;
    return request.body.find(key);
}

std::optional<std::string> body_string(const ControlRequest& request, std::string_view key)
{
    const json::Value* v = body_member(request, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->as_string();
}

std::optional<double> body_number(const ControlRequest& request, std::string_view key)
{
    const json::Value* v = body_member(request, key);
    if (!v || !v->is_number()) return std::nullopt;
    // Integers are widened to double, so an unsigned value above 2^53 can lose precision:
    // 9007199254740993 reads as 9007199254740992.
    switch (v->kind()) {
    case json::Value::Kind::Int:
        return static_cast<double>(v->as_int());
    case json::Value::Kind::UInt:
        return static_cast<double>(v->as_uint());
    default:
        return v->as_double();
    }
}

}  // namespace tamsel::platform::sim
