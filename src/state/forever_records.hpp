/*
 * Records of domains blocked for ever and of requests to lift such a block, with the field tables
 * the record helpers use to read and write them as JSON values.
 */
#pragma once

// Sites blocked for ever and requests to lift such a block.

#include <optional>
#include <string>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace tamsel::state {

// A domain blocked for ever; lift_forever_blocks removes it when an open "own" request names
// exactly the same domain text.
struct LifetimeBlock {
    std::string id;
    std::string domain;
    std::string confirmed_at;

    bool operator==(const LifetimeBlock&) const = default;
};

// Opens once opens_at is reached; a cancelled_at or declined_at stamp withdraws it whatever its
// value.
struct UnblockRequest {
    std::string id;
    // An open "own" request lifts a forever block; an open "adult" one exempts its domain from the
    // adult-site list.
    std::string kind;  // "own" or "adult"
    std::string domain;
    std::string reason;
    std::string created_at;
    // RFC 3339 text; an unreadable one keeps the request waiting and keeps it from being pruned.
    std::string opens_at;
    std::optional<std::string> cancelled_at;
    std::optional<std::string> declined_at;
    std::string updated_at;

    bool operator==(const UnblockRequest&) const = default;
};

[[nodiscard]] inline Result<LifetimeBlock> read_lifetime_block(const json::Value& v)
{
    return record::from_value<LifetimeBlock>(v);
}
inline json::Value lifetime_block_to_value(const LifetimeBlock& b)
{
    return record::to_value(b);
}
[[nodiscard]] inline Result<UnblockRequest> read_unblock_request(const json::Value& v)
{
    return record::from_value<UnblockRequest>(v);
}
inline json::Value unblock_request_to_value(const UnblockRequest& r)
{
    return record::to_value(r);
}
}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::LifetimeBlock> {
    using S = state::LifetimeBlock;
    static constexpr std::string_view name = "LifetimeBlock";
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id, Rule::Required), field("domain", &S::domain, Rule::Required),
        field("confirmed_at", &S::confirmed_at, Rule::Required));
};

template <>
struct Record<state::UnblockRequest> {
    using S = state::UnblockRequest;
    static constexpr std::string_view name = "UnblockRequest";
    // Only cancelled_at and declined_at may be absent.
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id, Rule::Required), field("kind", &S::kind, Rule::Required),
        field("domain", &S::domain, Rule::Required), field("reason", &S::reason, Rule::Required),
        field("created_at", &S::created_at, Rule::Required),
        field("opens_at", &S::opens_at, Rule::Required), field("cancelled_at", &S::cancelled_at),
        field("declined_at", &S::declined_at), field("updated_at", &S::updated_at, Rule::Required));
};

}  // namespace tamsel::record
