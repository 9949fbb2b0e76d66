#pragma once

// The record layer. Every record declares its fields once, in a specialization of
// Record<R>:
//
//   template <> struct Record<Task> {
//       static constexpr std::string_view name = "Task";
//       static constexpr auto fields = std::make_tuple(
//           field("id", &Task::id, Rule::Required),
//           field("title", &Task::title, Rule::Required),
//           field("done", &Task::done));
//       // optional: static Task defaults();  the record a read starts from
//       // optional: static Result<void> after_read(Task&);  checks beyond types
//   };
//
// and read_record / write_record do the rest. Reading accepts an object by key or
// an array of the values in declaration order, skips unknown keys, refuses a known
// key given twice, and checks every value's type and integer range exactly.

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "base/codec.hpp"
#include "base/json_value.hpp"
#include "base/json_writer.hpp"
#include "base/result.hpp"

namespace tamsel::record {

using json::Value;

enum class Rule {
    Required,     // a missing key fails the record
    Default,      // a missing key keeps the record's default
    LenientList,  // any value: not an array gives an empty list, bad elements are dropped
    Lenient,      // any value: a value that fails gives the default
};

template <typename R, typename M>
struct Field {
    std::string_view key;
    M R::*member;
    Rule rule;
    // A second key read as this field (never written); giving both is a repeated key.
    std::string_view alias{};
    using Member = M;

    constexpr Field also_read_as(std::string_view other) const
    {
        Field f = *this;
        f.alias = other;
        return f;
    }
};

template <typename R, typename M>
constexpr Field<R, M> field(std::string_view key, M R::*member, Rule rule = Rule::Default)
{
    return Field<R, M>{key, member, rule, {}};
}

template <typename R>
struct Record;

template <typename R>
concept IsRecord = requires { Record<R>::fields; };

// ---- records ----------------------------------------------------------------

template <typename R>
R record_defaults()
{
    if constexpr (requires { Record<R>::defaults(); })
        return Record<R>::defaults();
    else
        return R{};
}

template <typename R>
constexpr size_t field_count()
{
    return std::tuple_size_v<std::remove_cvref_t<decltype(Record<R>::fields)>>;
}

// True when no key is required: such a record may be given as a short array.
template <typename R>
constexpr bool all_keys_default()
{
    return std::apply([](const auto&... f) { return ((f.rule != Rule::Required) && ...); },
                      Record<R>::fields);
}

template <typename R, typename F>
void for_each_field(F&& fn)
{
    std::apply([&](const auto&... f) { (fn(f), ...); }, Record<R>::fields);
}

// Calls fn with the field at `index`. Requires: index < field_count<R>().
template <typename R, typename F>
void with_field(size_t index, F&& fn)
{
    size_t i = 0;
    std::apply([&](const auto&... f) { ((i++ == index ? (fn(f), 0) : 0), ...); }, Record<R>::fields);
}

template <typename R>
constexpr auto field_keys()
{
    std::array<std::string_view, field_count<R>()> keys{};
    size_t i = 0;
    std::apply([&](const auto&... f) { ((keys[i++] = f.key), ...); }, Record<R>::fields);
    return keys;
}

// The alias of each field, empty where it has none.
template <typename R>
constexpr auto field_aliases()
{
    std::array<std::string_view, field_count<R>()> aliases{};
    size_t i = 0;
    std::apply([&](const auto&... f) { ((aliases[i++] = f.alias), ...); }, Record<R>::fields);
    return aliases;
}

// Reads the value of one field into its member by the field's rule.
template <typename R, typename F>
Result<void> read_field(R& out, const F& f, const Value& v)
{
    using M = typename F::Member;
    if (f.rule == Rule::LenientList) {
        // Read as a plain list, then made the member's kind of list (a shared one, say).
        if constexpr (requires {
                          typename M::value_type;
                          std::declval<M&>().push_back(std::declval<typename M::value_type>());
                          requires std::is_constructible_v<M, std::vector<typename M::value_type>>;
                      } &&
                      !std::is_same_v<M, std::string>) {
            std::vector<typename M::value_type> list;
            if (v.is_array()) {
                list.reserve(v.as_array().size());
                for (const auto& e : v.as_array()) {
                    auto item = Codec<typename M::value_type>::read(e);
                    if (item)
                        list.push_back(std::move(*item));
                }
            }
            out.*(f.member) = M(std::move(list));
            return {};
        }
    }
    auto value = Codec<M>::read(v);
    if (!value) {
        // The member still holds the record's default: every key is read at most once.
        if (f.rule == Rule::Lenient)
            return {};
        return tl::unexpected(error_at(std::move(value).error(), f.key));
    }
    out.*(f.member) = std::move(*value);
    return {};
}

template <typename R>
Result<R> read_record(const Value& v)
{
    constexpr size_t count = field_count<R>();
    R out = record_defaults<R>();
    if (v.is_object()) {
        static constexpr auto keys = field_keys<R>();
        static constexpr auto aliases = field_aliases<R>();
        std::array<bool, count> seen{};
        // Named references, not a structured binding: clang 14 cannot capture those in lambdas.
        for (const auto& member : v.as_object()) {
            const std::string& k = member.first;
            const Value& e = member.second;
            size_t index = 0;
            while (index < count && keys[index] != k && (aliases[index].empty() || aliases[index] != k))
                ++index;
            if (index == count)
                continue;  // unknown keys are skipped whatever their value
            if (seen[index])
                return tl::unexpected(
                    Error{"invalid", fmt::format("duplicate field `{}`", keys[index])});
            seen[index] = true;
            Result<void> r;
            with_field<R>(index, [&](const auto& f) { r = read_field(out, f, e); });
            if (!r)
                return tl::unexpected(std::move(r).error());
        }
        Result<void> missing;
        size_t index = 0;
        for_each_field<R>([&](const auto& f) {
            if (missing && f.rule == Rule::Required && !seen[index])
                missing = tl::unexpected(Error{"invalid", fmt::format("missing field `{}`", f.key)});
            ++index;
        });
        if (!missing)
            return tl::unexpected(std::move(missing).error());
    } else if (v.is_array()) {
        const auto& values = v.as_array();
        if (values.size() > count || (values.size() < count && !all_keys_default<R>()))
            return tl::unexpected(Error{
                "invalid", fmt::format("invalid length {}, expected struct {} with {} elements",
                                       values.size(), Record<R>::name, count)});
        for (size_t index = 0; index < values.size(); ++index) {
            Result<void> r;
            with_field<R>(index, [&](const auto& f) { r = read_field(out, f, values[index]); });
            if (!r)
                return tl::unexpected(std::move(r).error());
        }
    } else {
        return tl::unexpected(invalid_type(v, fmt::format("struct {}", Record<R>::name)));
    }
    if constexpr (requires { Record<R>::after_read(out); }) {
        auto checked = Record<R>::after_read(out);
        if (!checked)
            return tl::unexpected(std::move(checked).error());
    }
    return out;
}

template <typename W, typename R>
void write_record(W& w, const R& r)
{
    w.begin_object();
    for_each_field<R>([&](const auto& f) {
        w.key(f.key);
        Codec<typename std::remove_cvref_t<decltype(f)>::Member>::write(w, r.*(f.member));
    });
    w.end_object();
}

template <IsRecord R>
struct Codec<R> {
    static Result<R> read(const Value& v) { return read_record<R>(v); }
    template <typename W>
    static void write(W& w, const R& r) { write_record(w, r); }
};

// The record as a JSON value (the `..._to_value` writers).
template <typename T>
Value to_value(const T& t)
{
    json::ValueBuilder b;
    Codec<T>::write(b, t);
    return b.take();
}

template <typename T>
[[nodiscard]] Result<T> from_value(const Value& v)
{
    return Codec<T>::read(v);
}

template <typename T>
std::string to_pretty_text(const T& t)
{
    std::string out;
    json::TextWriter w(out, true);
    Codec<T>::write(w, t);
    return out;
}

template <typename T>
std::string to_compact_text(const T& t)
{
    std::string out;
    json::TextWriter w(out, false);
    Codec<T>::write(w, t);
    return out;
}

}  // namespace tamsel::record
