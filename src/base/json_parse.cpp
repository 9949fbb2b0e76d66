#include "base/json_parse.hpp"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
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

// The strings of the array that is the member `key` of the root object, taken
// straight from the text, and the text with that array replaced by "[]". A list
// of a million strings would otherwise fill the parser's document with a
// million entries and copies first. The array is checked here (strings, commas,
// brackets; the reader of the whole text checked every string's bytes), and
// parse_fast checks the rest: a text that is not JSON stays so with a
// well-formed array replaced. Nothing when the look finds no such member, an
// element is no string or a string holds an escape: the text is then read
// whole. Requires: JSON_PADDING readable bytes after `text`.
struct WithoutList {
    PackedStrings strings;
    std::string rest;
};

std::optional<WithoutList> cut_out_list(std::string_view text, std::string_view key)
{
    namespace od = simdjson::ondemand;
    od::parser parser;
    od::document document;
    od::object root;
    if (parser.iterate(text.data(), text.size(), text.size() + JSON_PADDING).get(document) ||
        document.get_object().get(root))
        return std::nullopt;
    for (auto found : root) {
        od::field member;
        std::string_view name;
        if (std::move(found).get(member) || member.unescaped_key().get(name)) return std::nullopt;
        if (name != key) continue;  // its value is passed over
        od::value& value = member.value();
        const std::string_view token = value.raw_json_token();
        od::array array;
        size_t count = 0;
        if (value.get_array().get(array) || array.count_elements().get(count)) return std::nullopt;
        const char* const start = token.data();
        const char* const text_end = text.data() + text.size();
        WithoutList out;
        // The strings take fewer bytes than the rest of the text.
        out.strings.reserve(count, static_cast<size_t>(text_end - start));
        for (auto element : array) {
            od::raw_json_string raw;
            if (element.get_raw_json_string().get(raw)) return std::nullopt;
            const char* const begin = raw.raw();
            const auto* end = static_cast<const char*>(
                std::memchr(begin, '"', static_cast<size_t>(text_end - begin)));
            if (end == nullptr) return std::nullopt;
            const std::string_view string(begin, static_cast<size_t>(end - begin));
            if (string.find('\\') != std::string_view::npos) return std::nullopt;
            out.strings.push_back(string);
        }
        // The iteration stands on what follows the array: a comma or the end of the object.
        const char* after = nullptr;
        if (document.current_location().get(after) || (*after != ',' && *after != '}'))
            return std::nullopt;
        out.rest.reserve(text.size() - static_cast<size_t>(after - start) + 2);
        out.rest.append(text.data(), start);
        out.rest += "[]";
        out.rest.append(after, text_end);
        return out;
    }
    return std::nullopt;
}

Result<ValueAndStrings> parse_apart(std::string_view text, bool padded, std::string_view key)
{
    if (padded && !key.empty()) {
        if (auto cut = cut_out_list(text, key)) {
            // The member must be there once in what is left, as in the whole text.
            auto rest = parse_fast(cut->rest, false, key);
            if (rest && rest->strings)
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
