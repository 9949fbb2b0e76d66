#pragma once

// Timed blocks (quick blocks and the blocks of focus sessions) and the record of a
// block ended early. The block windows built from them live elsewhere.

#include <cstdint>
#include <optional>
#include <string>

#include "base/json_value.hpp"
#include "base/record.hpp"
#include "base/result.hpp"

namespace tamsel::state {

struct Lock {
    std::string id;
    std::string kind;  // "focus" or "quick"
    std::string starts_at;
    std::string ends_at;
    std::optional<std::string> broken_at;
    std::string updated_at;

    bool operator==(const Lock&) const = default;
};

struct BlockEnd {
    std::string id;
    std::string source_id;  // a lock id or a schedule block id
    std::string reason;
    int64_t cost_cents = 0;
    std::string ended_at;
    std::string wait_until;
    std::string updated_at;

    bool operator==(const BlockEnd&) const = default;
};

// The key that makes every attempt to end one block early one charge: made at
// the first attempt and kept with the state until that block has ended, so that
// a retry after a lost reply or a restart sends it again. `block` names the
// block: when its stretch began and the sources in force.
struct EndEarlyKey {
    std::string key;
    std::string block;

    bool operator==(const EndEarlyKey&) const = default;
};

[[nodiscard]] inline Result<Lock> read_lock(const json::Value& v)
{
    return record::from_value<Lock>(v);
}
inline json::Value lock_to_value(const Lock& lock)
{
    return record::to_value(lock);
}
[[nodiscard]] inline Result<BlockEnd> read_block_end(const json::Value& v)
{
    return record::from_value<BlockEnd>(v);
}

}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::Lock> {
    using S = state::Lock;
    static constexpr std::string_view name = "Lock";
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id, Rule::Required), field("kind", &S::kind, Rule::Required),
        field("starts_at", &S::starts_at, Rule::Required),
        field("ends_at", &S::ends_at, Rule::Required), field("broken_at", &S::broken_at),
        field("updated_at", &S::updated_at, Rule::Required));
};

template <>
struct Record<state::BlockEnd> {
    using S = state::BlockEnd;
    static constexpr std::string_view name = "BlockEnd";
    static constexpr auto fields = std::make_tuple(
        field("id", &S::id), field("source_id", &S::source_id, Rule::Required),
        field("reason", &S::reason), field("cost_cents", &S::cost_cents),
        field("ended_at", &S::ended_at, Rule::Required),
        field("wait_until", &S::wait_until, Rule::Required), field("updated_at", &S::updated_at));
};

template <>
struct Record<state::EndEarlyKey> {
    using S = state::EndEarlyKey;
    static constexpr std::string_view name = "EndEarlyKey";
    static constexpr auto fields = std::make_tuple(field("key", &S::key, Rule::Required),
                                                   field("block", &S::block, Rule::Required));
};

}  // namespace tamsel::record
