#pragma once

// How each kind of value reads from and writes to JSON: Codec<T>::read gives the
// value or an error whose text names what was wrong and where ("... (at key[2])");
// Codec<T>::write drives a writer (json::TextWriter or json::ValueBuilder).
// Records get their codec from record.hpp.

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "base/json_value.hpp"
#include "base/domain_list.hpp"
#include "base/json_writer.hpp"
#include "base/result.hpp"
#include "base/shared_list.hpp"

namespace tamsel::record {

using json::Value;

// ---- errors with a path ---------------------------------------------------

// Error texts read "what (at path)"; readers of nested values add their segment.
inline Error error_at(Error e, std::string_view segment)
{
    static constexpr std::string_view MARK = " (at ";
    auto pos = e.message.rfind(MARK);
    if (pos == std::string::npos || e.message.back() != ')') {
        e.message += fmt::format("{}{})", MARK, segment);
        return e;
    }
    pos += MARK.size();
    bool dot = e.message[pos] != '[';
    e.message.insert(pos, fmt::format("{}{}", segment, dot ? "." : ""));
    return e;
}

inline Error invalid_type(const Value& v, std::string_view expected)
{
    return Error{"invalid", fmt::format("invalid type: {}, expected {}", v.describe(), expected)};
}

// ---- codecs -----------------------------------------------------------------

template <typename T>
struct Codec;

template <>
struct Codec<bool> {
    static Result<bool> read(const Value& v)
    {
        if (!v.is_bool())
            return tl::unexpected(invalid_type(v, "a boolean"));
        return v.as_bool();
    }
    template <typename W>
    static void write(W& w, bool b) { w.boolean(b); }
};

template <std::integral T>
    requires(!std::same_as<T, bool>)
struct Codec<T> {
    static constexpr std::string_view type_name()
    {
        if constexpr (std::is_signed_v<T>)
            return sizeof(T) == 8 ? "i64" : sizeof(T) == 4 ? "i32" : sizeof(T) == 2 ? "i16" : "i8";
        else
            return sizeof(T) == 8 ? "u64" : sizeof(T) == 4 ? "u32" : sizeof(T) == 2 ? "u16" : "u8";
    }

    static Result<T> read(const Value& v)
    {
        using L = std::numeric_limits<T>;
        if (v.kind() == Value::Kind::Int) {
            int64_t i = v.as_int();
            bool fits = std::is_signed_v<T>
                            ? (i >= static_cast<int64_t>(L::min()) && i <= static_cast<int64_t>(L::max()))
                            : (i >= 0 && static_cast<uint64_t>(i) <= static_cast<uint64_t>(L::max()));
            if (fits)
                return static_cast<T>(i);
        } else if (v.kind() == Value::Kind::UInt) {
            uint64_t u = v.as_uint();
            if (u <= static_cast<uint64_t>(L::max()))
                return static_cast<T>(u);
        } else {
            return tl::unexpected(invalid_type(v, type_name()));
        }
        return tl::unexpected(
            Error{"invalid", fmt::format("invalid value: {}, expected {}", v.describe(), type_name())});
    }

    template <typename W>
    static void write(W& w, T i)
    {
        if constexpr (std::is_signed_v<T>)
            w.integer(static_cast<int64_t>(i));
        else
            w.uinteger(static_cast<uint64_t>(i));
    }
};

template <>
struct Codec<double> {
    static Result<double> read(const Value& v)
    {
        switch (v.kind()) {
        case Value::Kind::Int: return static_cast<double>(v.as_int());
        case Value::Kind::UInt: return static_cast<double>(v.as_uint());
        case Value::Kind::Double: return v.as_double();
        default: return tl::unexpected(invalid_type(v, "f64"));
        }
    }
    template <typename W>
    static void write(W& w, double d) { w.number(d); }
};

template <>
struct Codec<std::string> {
    static Result<std::string> read(const Value& v)
    {
        if (!v.is_string())
            return tl::unexpected(invalid_type(v, "a string"));
        return v.as_string();
    }
    template <typename W>
    static void write(W& w, const std::string& s) { w.string(s); }
};

template <>
struct Codec<Value> {
    static Result<Value> read(const Value& v) { return v; }
    template <typename W>
    static void write(W& w, const Value& v) { json::write_value(w, v); }
};

template <typename T>
struct Codec<std::optional<T>> {
    static Result<std::optional<T>> read(const Value& v)
    {
        if (v.is_null())
            return std::optional<T>();
        auto inner = Codec<T>::read(v);
        if (!inner)
            return tl::unexpected(std::move(inner).error());
        return std::optional<T>(std::move(*inner));
    }
    template <typename W>
    static void write(W& w, const std::optional<T>& o)
    {
        if (o)
            Codec<T>::write(w, *o);
        else
            w.null();
    }
};

template <typename T>
struct Codec<std::vector<T>> {
    static Result<std::vector<T>> read(const Value& v)
    {
        if (!v.is_array())
            return tl::unexpected(invalid_type(v, "a sequence"));
        std::vector<T> out;
        out.reserve(v.as_array().size());
        size_t index = 0;
        for (const auto& e : v.as_array()) {
            auto item = Codec<T>::read(e);
            if (!item)
                return tl::unexpected(error_at(std::move(item).error(), fmt::format("[{}]", index)));
            out.push_back(std::move(*item));
            ++index;
        }
        return out;
    }
    template <typename W>
    static void write(W& w, const std::vector<T>& list)
    {
        w.begin_array();
        for (const auto& e : list)
            Codec<T>::write(w, e);
        w.end_array();
    }
};

// A shared list reads and writes as a plain list. Its text is made once per form
// and kept with the list's buffer: saving a large list that has not changed since
// the last save costs a copy, and one that only grew at its end costs a copy and
// the text of its new items.
template <typename T>
struct Codec<SharedList<T>> {
    static Result<SharedList<T>> read(const Value& v)
    {
        auto list = Codec<std::vector<T>>::read(v);
        if (!list)
            return tl::unexpected(std::move(list).error());
        return SharedList<T>(std::move(*list));
    }
    template <typename W>
    static void write(W& w, const SharedList<T>& list)
    {
        if constexpr (std::is_same_v<W, json::TextWriter>) {
            const uint32_t form = w.form();
            const auto make = [form](const std::vector<T>& items) {
                std::string out;
                if constexpr (std::is_same_v<T, std::string>) {
                    // The text is kept: sized once, it neither moves while it grows
                    // nor keeps unused room. Each item: quotes and comma, and when
                    // pretty a line break and the indent one level in (form + 1);
                    // escapes may add a little.
                    const bool pretty = form % 2 == 1;
                    size_t size = 3 + form;
                    for (const auto& item : items) size += item.size() + (pretty ? 5 + form : 3);
                    out.reserve(size);
                }
                json::TextWriter fresh = json::TextWriter::in_form(out, form);
                Codec<std::vector<T>>::write(fresh, items);
                if (out.capacity() > out.size() + out.size() / 8) out.shrink_to_fit();
                return out;
            };
            const auto extend = [form, &make](const std::string& head, size_t count,
                                              const std::vector<T>& items) {
                if (count == 0 || count > items.size()) return make(items);
                std::string out;
                // Room for the new items at the head's mean size per item.
                out.reserve(head.size() + head.size() / count * (items.size() - count + 1));
                out = head;
                auto more = json::TextWriter::continuing_array(out, form);
                if (!more) return make(items);
                for (size_t i = count; i < items.size(); ++i) Codec<T>::write(*more, items[i]);
                more->end_array();
                return out;
            };
            w.written(*list.text(form, make, extend));
        } else {
            Codec<std::vector<T>>::write(w, list.list());
        }
    }
};

// A domain list reads as a sequence of texts; its text is kept like a shared list's.
template <>
struct Codec<DomainList> {
    static constexpr size_t KEPT_TEXT_SPILL = 64 * 1024;

    static Result<DomainList> read(const Value& v)
    {
        if (!v.is_array())
            return tl::unexpected(invalid_type(v, "a sequence"));
        const auto& array = v.as_array();
        size_t bytes = 0;
        for (size_t index = 0; index < array.size(); ++index) {
            if (!array[index].is_string())
                return tl::unexpected(error_at(invalid_type(array[index], "a string"),
                                               fmt::format("[{}]", index)));
            bytes += array[index].as_string().size();
        }
        PackedStrings items;
        items.reserve(array.size(), bytes);
        for (const auto& e : array)
            items.push_back(e.as_string());
        return DomainList(std::move(items));
    }
    template <typename W>
    static void write(W& w, const DomainList& list)
    {
        if constexpr (std::is_same_v<W, json::TextWriter>) {
            const uint32_t form = w.form();
            auto text = list.text(form, [form](const PackedStrings& items) {
                // Sized once, as a shared list's text is, and in memory for large
                // buffers: tens of megabytes written as soon as they are made.
                LargeText out;
                const bool pretty = form % 2 == 1;
                out.reserve(3 + form + items.bytes() + items.size() * (pretty ? 5 + form : 3));
                // Written through a small buffer that stays in the cache.
                std::string buffer;
                buffer.reserve(KEPT_TEXT_SPILL + 1024);
                json::TextWriter fresh = json::TextWriter::in_form(buffer, form);
                fresh.set_spill(KEPT_TEXT_SPILL, [&out](std::string_view piece) { out += piece; });
                write_items(fresh, items);
                fresh.flush();
                if (out.capacity() > out.size() + out.size() / 8) out.shrink_to_fit();
                return out;
            });
            w.written(*text);
        } else {
            write_items(w, list.items());
        }
    }
    template <typename W>
    static void write_items(W& w, const PackedStrings& items)
    {
        w.begin_array();
        for (const std::string_view item : items)
            w.string(item);
        w.end_array();
    }
};

// A map with text keys, written with its members in ascending byte order.
template <typename T>
struct Codec<std::map<std::string, T>> {
    static Result<std::map<std::string, T>> read(const Value& v)
    {
        if (!v.is_object())
            return tl::unexpected(invalid_type(v, "a map"));
        std::map<std::string, T> out;
        for (const auto& [k, e] : v.as_object()) {
            auto item = Codec<T>::read(e);
            if (!item)
                return tl::unexpected(error_at(std::move(item).error(), k));
            if (!out.emplace(k, std::move(*item)).second)
                return tl::unexpected(Error{"invalid", fmt::format("duplicate field `{}`", k)});
        }
        return out;
    }
    template <typename W>
    static void write(W& w, const std::map<std::string, T>& map)
    {
        w.begin_object();
        for (const auto& [k, e] : map) {
            w.key(k);
            Codec<T>::write(w, e);
        }
        w.end_object();
    }
};

}  // namespace tamsel::record
