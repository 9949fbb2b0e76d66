#pragma once

// One change of a synced record, waiting in the pending queue for upload.

#include <string>

#include "base/json_value.hpp"
#include "base/record.hpp"

namespace tamsel::state {

struct Change {
    std::string kind;  // "task", "lock", "settings", ...
    std::string id;    // the record's id; a day plan's date; "settings"
    json::Value data;  // the record's JSON form; null when it could not be written
    std::string updated_at;
    bool deleted = false;

    bool operator==(const Change&) const = default;
};

}  // namespace tamsel::state

namespace tamsel::record {

template <>
struct Record<state::Change> {
    using S = state::Change;
    static constexpr std::string_view name = "Change";
    static constexpr auto fields = std::make_tuple(
        field("kind", &S::kind, Rule::Required), field("id", &S::id, Rule::Required),
        field("data", &S::data, Rule::Required),
        field("updated_at", &S::updated_at, Rule::Required),
        field("deleted", &S::deleted, Rule::Required));
};

}  // namespace tamsel::record
