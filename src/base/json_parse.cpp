#include "base/json_parse.hpp"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "base/json_parse_apart.hpp"

namespace tamsel::json {

namespace {

// Builds a Value from nlohmann's SAX events. The DOM of the library would keep
// only one value of a repeated key; the record readers need to see both.
class Builder {
public:
    using Json = nlohmann::json;

    bool null() { return add(Value()); }
    bool boolean(bool b) { return add(Value(b)); }
    bool number_integer(Json::number_integer_t i) { return add(Value(static_cast<int64_t>(i))); }
    bool number_unsigned(Json::number_unsigned_t u) { return add(Value(static_cast<uint64_t>(u))); }
    bool number_float(Json::number_float_t d, const Json::string_t&) { return add(Value(d)); }
    bool string(Json::string_t& s) { return add(Value(std::move(s))); }
    bool binary(Json::binary_t&) { return fail_with("binary values are not JSON"); }

    bool start_object(size_t) { return open(Value::object()); }
    bool key(Json::string_t& k)
    {
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(size_t) { return open(Value::array()); }
    bool end_array() { return close(); }

    explicit Builder(std::string_view text) : text_(text) {}

    bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& ex)
    {
        // The library counts its position after the character it failed on; name that
        // character, so an error at the end of a line is reported on that line.
        size_t offset = std::min(position > 0 ? position - 1 : 0, text_.size());
        size_t line = 1;
        size_t line_start = 0;
        for (size_t i = 0; i < offset; ++i) {
            if (text_[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        }
        std::string_view what = ex.what();
        auto colon = what.find(": ");
        std::string_view detail = colon == std::string_view::npos ? what : what.substr(colon + 2);
        message_ = fmt::format("{} at line {} column {}", detail, line, offset - line_start + 1);
        return false;
    }

    Result<Value> finish()
    {
        if (!message_.empty()) return fail("invalid", message_);
        return std::move(root_);
    }

private:
    bool fail_with(std::string message)
    {
        message_ = std::move(message);
        return false;
    }

    Value* place(Value v)
    {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Value& top = *stack_.back();
        if (top.is_array()) return &top.push(std::move(v));
        return &top.push(std::move(key_), std::move(v));
    }

    bool add(Value v)
    {
        place(std::move(v));
        return true;
    }

    bool open(Value container)
    {
        if (stack_.size() >= MAX_DEPTH) return fail_with("nested too deeply");
        stack_.push_back(place(std::move(container)));
        return true;
    }

    bool close()
    {
        stack_.pop_back();
        return true;
    }

    Value root_;
    // Pointers stay valid: only the innermost open container grows.
    std::vector<Value*> stack_;
    std::string key_;
    std::string_view text_;
    std::string message_;
};

// The fast path: simdjson's document converted into a Value. Its tape keeps every
// member of an object, repeated keys included, in file order.
bool convert(simdjson::dom::element element, Value& out, size_t depth)
{
    using Type = simdjson::dom::element_type;
    switch (element.type()) {
    case Type::ARRAY: {
        if (depth >= MAX_DEPTH) return false;
        simdjson::dom::array array = element.get_array().value_unsafe();
        Value::Array values;
        values.reserve(array.size());
        for (simdjson::dom::element child : array) {
            values.emplace_back();
            if (!convert(child, values.back(), depth + 1)) return false;
        }
        out = Value(std::move(values));
        return true;
    }
    case Type::OBJECT: {
        if (depth >= MAX_DEPTH) return false;
        simdjson::dom::object object = element.get_object().value_unsafe();
        Value::Object members;
        members.reserve(object.size());
        for (simdjson::dom::key_value_pair member : object) {
            members.emplace_back(std::string(member.key), Value());
            if (!convert(member.value, members.back().second, depth + 1)) return false;
        }
        out = Value(std::move(members));
        return true;
    }
    case Type::INT64:
        out = Value(element.get_int64().value_unsafe());
        return true;
    case Type::UINT64:
        out = Value(element.get_uint64().value_unsafe());
        return true;
    case Type::DOUBLE:
        out = Value(element.get_double().value_unsafe());
        return true;
    case Type::STRING:
        out = Value(element.get_string().value_unsafe());
        return true;
    case Type::BOOL:
        out = Value(element.get_bool().value_unsafe());
        return true;
    case Type::NULL_VALUE:
        out = Value();
        return true;
    }
    return false;
}

// The strings of `element` packed, when it is an array of nothing but strings.
std::optional<PackedStrings> packed_strings(simdjson::dom::element element)
{
    simdjson::dom::array array;
    if (element.get_array().get(array) != simdjson::SUCCESS) return std::nullopt;
    size_t bytes = 0;
    for (simdjson::dom::element item : array) {
        std::string_view text;
        if (item.get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
        bytes += text.size();
    }
    PackedStrings strings;
    strings.reserve(array.size(), bytes);
    for (simdjson::dom::element item : array) strings.push_back(item.get_string().value_unsafe());
    return strings;
}

// The member `key` of the object `root` when it is there exactly once.
std::optional<simdjson::dom::element> only_member(simdjson::dom::element root, std::string_view key)
{
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
    std::optional<simdjson::dom::element> found;
    for (simdjson::dom::key_value_pair member : object) {
        if (member.key != key) continue;
        if (found) return std::nullopt;
        found = member.value;
    }
    return found;
}

static_assert(JSON_PADDING >= simdjson::SIMDJSON_PADDING);

// `padded`: JSON_PADDING readable bytes follow the text.
std::optional<ValueAndStrings> parse_fast(std::string_view text, bool padded,
                                          std::string_view apart)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // Without padding the parser copies the text into a padded buffer first.
    if (parser.parse(text.data(), text.size(), !padded).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    ValueAndStrings out;
    const auto member = apart.empty() ? std::nullopt : only_member(root, apart);
    if (member) out.strings = packed_strings(*member);
    if (!out.strings) {
        if (!convert(root, out.value, 0)) return std::nullopt;
        return out;
    }
    // The object without the member's elements; the member reads as an empty array.
    simdjson::dom::object object = root.get_object().value_unsafe();
    Value::Object members;
    members.reserve(object.size());
    for (simdjson::dom::key_value_pair pair : object) {
        members.emplace_back(std::string(pair.key), Value());
        if (pair.key == apart)
            members.back().second = Value::array();
        else if (!convert(pair.value, members.back().second, 1))
            return std::nullopt;
    }
    out.value = Value(std::move(members));
    return out;
}

Result<Value> parse_slow(std::string_view text)
{
    Builder builder(text);
    bool ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
    auto result = builder.finish();
    if (!ok && result) return fail("invalid", "unreadable JSON");
    return result;
}

// Cutting the list out of the text (cut_out_list): a list of a million strings
// would otherwise fill a parser's document, or its index of the whole text, with
// millions of entries first. The members before it are only passed over, as far
// as telling where each ends; the parser of the rest checks them.

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* skip_space(const char* p, const char* end)
{
    while (p < end && is_space(*p)) ++p;
    return p;
}

// Past the string whose opening quote is at `p`; null when it does not end.
const char* skip_string(const char* p, const char* end)
{
    for (++p; p < end; ++p) {
        if (*p == '"') return p + 1;
        if (*p == '\\') ++p;
    }
    return nullptr;
}

// Past the value at `p`, as far as the next member is concerned; null when a
// string or container does not end.
const char* skip_value(const char* p, const char* end)
{
    if (p < end && *p == '"') return skip_string(p, end);
    if (p < end && *p != '{' && *p != '[') {
        while (p < end && !is_space(*p) && *p != ',' && *p != '}' && *p != ']') ++p;
        return p;
    }
    size_t depth = 0;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            p = skip_string(p, end);
            if (p == nullptr) return nullptr;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return p + 1;
        }
        ++p;
    }
    return nullptr;
}

// What a byte inside a string of the list is to the reader.
enum StringByte : uint8_t { PLAIN, QUOTE, REFUSED, HIGH };

constexpr std::array<uint8_t, 256> STRING_BYTES = [] {
    std::array<uint8_t, 256> kinds{};
    for (int c = 0; c < 0x20; ++c) kinds[c] = REFUSED;  // not allowed unescaped
    kinds['\\'] = REFUSED;                              // an escape: read whole
    kinds['"'] = QUOTE;
    for (int c = 0x80; c < 0x100; ++c) kinds[c] = HIGH;  // must be UTF-8
    return kinds;
}();

// The list whose opening bracket should be at `p`, cut out of `text`.
std::optional<ListCut> cut_list_at(std::string_view text, const char* p)
{
    const char* const end = text.data() + text.size();
    const char* const start = p;
    if (p == end || *p != '[') return std::nullopt;
    ListCut out;
    // Room for the most strings that fit: each takes two quotes and a comma.
    const auto room = static_cast<size_t>(end - start);
    out.strings.reserve(room / 3 + 1, room);
    p = skip_space(p + 1, end);
    if (p < end && *p == ']') {
        ++p;
    } else {
        for (;;) {
            if (p == end || *p != '"') return std::nullopt;
            const char* const string = ++p;
            bool high = false;
            for (;; ++p) {
                if (p == end) return std::nullopt;
                const uint8_t kind = STRING_BYTES[static_cast<unsigned char>(*p)];
                if (kind == PLAIN) [[likely]]
                    continue;
                if (kind == QUOTE) break;
                if (kind == REFUSED) return std::nullopt;
                high = true;
            }
            const std::string_view item(string, static_cast<size_t>(p - string));
            if (high && !simdjson::validate_utf8(item.data(), item.size())) return std::nullopt;
            out.strings.push_back(item);
            p = skip_space(p + 1, end);
            if (p == end) return std::nullopt;
            if (*p == ']') {
                ++p;
                break;
            }
            if (*p != ',') return std::nullopt;
            p = skip_space(p + 1, end);
        }
    }
    out.rest.reserve(text.size() - static_cast<size_t>(p - start) + 2);
    out.rest.append(text.data(), start);
    out.rest += "[]";
    out.rest.append(p, end);
    return out;
}

}  // namespace

std::optional<ListCut> cut_out_list(std::string_view text, std::string_view key)
{
    const char* const end = text.data() + text.size();
    const char* p = skip_space(text.data(), end);
    if (p == end || *p != '{') return std::nullopt;
    for (++p;;) {
        p = skip_space(p, end);
        if (p == end || *p != '"') return std::nullopt;
        const char* const name = p + 1;
        p = skip_string(p, end);
        if (p == nullptr) return std::nullopt;
        const std::string_view raw(name, static_cast<size_t>(p - 1 - name));
        // A key with an escape might read as `key`: the whole reading tells.
        if (raw.find('\\') != std::string_view::npos) return std::nullopt;
        p = skip_space(p, end);
        if (p == end || *p != ':') return std::nullopt;
        p = skip_space(p + 1, end);
        if (raw == key) return cut_list_at(text, p);
        p = skip_value(p, end);
        if (p == nullptr) return std::nullopt;
        p = skip_space(p, end);
        if (p == end || *p != ',') return std::nullopt;
        ++p;
    }
}

namespace {

Result<ValueAndStrings> parse_apart(std::string_view text, bool padded, std::string_view key)
{
    if (padded && !key.empty()) {
        if (auto cut = cut_out_list(text, key)) {
            // The member must be there once in what is left, as in the whole text,
            // and be the empty list put in its place.
            auto rest = parse_fast(cut->rest, false, key);
            if (rest && rest->strings && rest->strings->empty())
                return ValueAndStrings{std::move(rest->value), std::move(cut->strings)};
        }
    }
    if (auto parsed = parse_fast(text, padded, key)) return std::move(*parsed);
    auto value = parse_slow(text);
    if (!value) return tl::unexpected(std::move(value).error());
    return ValueAndStrings{std::move(*value), std::nullopt};
}

}  // namespace

Result<ValueAndStrings> parse_json_apart(std::string_view text, std::string_view key)
{
    return parse_apart(text, false, key);
}

Result<ValueAndStrings> parse_json_apart(PaddedText text, std::string_view key)
{
    return parse_apart(text.text, true, key);
}

Result<Value> parse_json(std::string_view text)
{
    // Anything the fast reader refuses (a syntax error, a number beyond 64 bits,
    // deep nesting) goes through the reader that reports line and column and
    // reads such numbers as floating point.
    if (auto parsed = parse_fast(text, false, {})) return std::move(parsed->value);
    return parse_slow(text);
}

}  // namespace tamsel::json
