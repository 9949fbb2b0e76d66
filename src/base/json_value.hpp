#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tamsel::json {

// A JSON value as read. Objects keep their members in file order and keep
// repeated keys, so a record reader can refuse a key given twice.
class Value {
public:
    enum class Kind { Null, Bool, Int, UInt, Double, String, Array, Object };
    using Array = std::vector<Value>;
    using Member = std::pair<std::string, Value>;
    using Object = std::vector<Member>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    Value(int i) : data_(static_cast<int64_t>(i)) {}
    Value(int64_t i) : data_(i) {}
    Value(uint64_t u) : data_(u) {}
    Value(unsigned u) : data_(static_cast<uint64_t>(u)) {}
    Value(double d) : data_(d) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(std::string_view s) : data_(std::string(s)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(Array a) : data_(std::move(a)) {}
    Value(Object o) : data_(std::move(o)) {}

    static Value array() { return Value(Array{}); }
    static Value object() { return Value(Object{}); }

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }
    bool is_number() const
    {
        return kind() == Kind::Int || kind() == Kind::UInt || kind() == Kind::Double;
    }

    // Requires: the matching kind.
    bool as_bool() const { return std::get<bool>(data_); }
    int64_t as_int() const { return std::get<int64_t>(data_); }
    uint64_t as_uint() const { return std::get<uint64_t>(data_); }
    double as_double() const { return std::get<double>(data_); }
    const std::string& as_string() const { return std::get<std::string>(data_); }
    std::string& as_string() { return std::get<std::string>(data_); }
    const Array& as_array() const { return std::get<Array>(data_); }
    Array& as_array() { return std::get<Array>(data_); }
    const Object& as_object() const { return std::get<Object>(data_); }
    Object& as_object() { return std::get<Object>(data_); }

    // The first member with this key, or null when there is none (or this is no object).
    const Value* find(std::string_view key) const;
    // Appends a member to an object (no check for an existing key).
    Value& push(std::string key, Value value);
    // Appends an element to an array.
    Value& push(Value value);
    // Replaces the first member with this key or appends it.
    Value& set(std::string_view key, Value value);

    // A short description for error texts: `string "abc"`, `integer 5`, `map` ...
    std::string describe() const;

    bool operator==(const Value& other) const;

private:
    std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, Array, Object> data_;
};

}  // namespace tamsel::json
