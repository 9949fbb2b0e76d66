/*
 * Implements member lookup, appending, replacing, description and equality for Value, whose
 * objects are vectors of members kept in file order. find and set scan the members linearly and
 * act only on the first matching key, while push appends without looking, so a repeated key stays
 * in place. set falls back to push when no member matches. Equality compares the stored variant
 * directly, except that signed and unsigned integers compare by numeric value.
 */
#include "base/json_value.hpp"

#include <fmt/format.h>

namespace tamsel::json {

// A linear scan, so a later member with the same key is never returned.
const Value* Value::find(std::string_view key) const
{
    if (!is_object())
        return nullptr;
    for (const auto& [k, v] : as_object()) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

Value& Value::push(std::string key, Value value)
{
    // std::get inside as_object throws std::bad_variant_access when this is no object, and the
    // returned reference may be invalidated by a later push that grows the vector.
    auto& members = as_object();
    members.emplace_back(std::move(key), std::move(value));
    return members.back().second;
}

Value& Value::push(Value value)
{
    auto& elements = as_array();
    elements.push_back(std::move(value));
    return elements.back();
}

Value& Value::set(std::string_view key, Value value)
{
    for (auto& [k, v] : as_object()) {
        if (k == key) {
            v = std::move(value);
            return v;
        }
    }
    return push(std::string(key), std::move(value));
}

std::string Value::describe() const
{
    switch (kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return fmt::format("boolean `{}`", as_bool());
    case Kind::Int: return fmt::format("integer `{}`", as_int());
    case Kind::UInt: return fmt::format("integer `{}`", as_uint());
    case Kind::Double: return fmt::format("floating point `{}`", as_double());
    case Kind::String: return fmt::format("string \"{}\"", as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
    }
    return "value";
}

bool Value::operator==(const Value& other) const
{
    // Integers compare by value whatever their signedness.
    if (kind() == Kind::Int && other.kind() == Kind::UInt)
        return as_int() >= 0 && static_cast<uint64_t>(as_int()) == other.as_uint();
    if (kind() == Kind::UInt && other.kind() == Kind::Int)
        return other == *this;
    return data_ == other.data_;
}

}  // namespace tamsel::json
