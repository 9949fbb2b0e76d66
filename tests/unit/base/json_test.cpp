#include <optional>
#include <string>
#include <vector>

#include "base/json_parse.hpp"
#include "base/json_parse_apart.hpp"
#include "base/json_writer.hpp"
#include "support/testing.hpp"

namespace tamsel::json {
namespace {

TEST(JsonParse, KeepsRepeatedKeysInOrder)
{
    auto v = parse_json(R"({"a": 1, "b": 2, "a": 3})");
    ASSERT_OK(v);
    const auto& members = v->as_object();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].first, "a");
    EXPECT_EQ(members[2].first, "a");
    EXPECT_EQ(members[2].second, Value(3));
}

TEST(JsonParse, SyntaxErrorsNameLineAndColumn)
{
    struct Case {
        const char* text;
        const char* where;
    } cases[] = {
        {"{\n  \"a\": 1,\n  \"b\": tru\n}", "at line 3 column"},
        {"{\"a\": 1} x", "at line 1 column"},
        {"", "at line 1 column"},
        {"[1, 2", "at line 1 column"},
    };
    for (const auto& c : cases) {
        auto v = parse_json(c.text);
        ASSERT_FALSE(v) << c.text;
        EXPECT_EQ(v.error().code, "invalid");
        EXPECT_NE(v.error().message.find(c.where), std::string::npos) << v.error().message;
    }
}

TEST(JsonParse, RefusesNestingBeyondTheLimit)
{
    std::string deep(MAX_DEPTH + 1, '[');
    deep += std::string(MAX_DEPTH + 1, ']');
    EXPECT_FALSE(parse_json(deep));
    std::string ok(MAX_DEPTH, '[');
    ok += std::string(MAX_DEPTH, ']');
    EXPECT_OK(parse_json(ok));
}

TEST(JsonParse, NumbersKeepTheirKind)
{
    auto v = parse_json("[1, -1, 18446744073709551615, 1.0, 1e3]");
    ASSERT_OK(v);
    const auto& a = v->as_array();
    EXPECT_EQ(a[0], Value(1));
    EXPECT_TRUE(a[0].kind() == Value::Kind::Int || a[0].kind() == Value::Kind::UInt);
    EXPECT_EQ(a[1].kind(), Value::Kind::Int);
    EXPECT_EQ(a[2].as_uint(), 18446744073709551615ull);
    EXPECT_EQ(a[3].kind(), Value::Kind::Double);
    EXPECT_EQ(a[4].kind(), Value::Kind::Double);
}

// The list kept apart must hold what the whole value would have held, and
// anything the readers must see as it is (a repeat of the key, an element that
// is no string, a value that is no object) must leave the value whole.
TEST(JsonParse, TakesTheStringsOfOneMemberApartOnlyWhenTheyAreAllThere)
{
    const struct Case {
        const char* text;
        bool apart;
    } cases[] = {
        {R"({"a": 1, "list": ["x.com", "", "\u00e9\n\"q\"", "\ud83d\ude00"], "b": [2]})", true},
        {R"({"list": []})", true},
        {R"({"list": ["x.com"], "list": ["y.com"]})", false},
        {R"({"list": ["x.com", null]})", false},
        {R"({"list": ["x.com", ["y.com"]]})", false},
        {R"({"list": "x.com"})", false},
        {R"({"other": ["x.com"]})", false},
        {R"({"inner": {"list": ["x.com"]}})", false},
        {R"(["x.com"])", false},
        // Beyond 64 bits: only the slower reader reads it, and it keeps nothing apart.
        {R"({"n": 18446744073709551616, "list": ["x.com"]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto whole = parse_json(c.text);
        auto parsed = parse_json_apart(c.text, "list");
        ASSERT_OK(whole);
        ASSERT_OK(parsed);
        // Read in place from a padded text, it reads the same.
        const std::string padded = c.text + std::string(JSON_PADDING, '\0');
        auto in_place = parse_json_apart(
            PaddedText{std::string_view(padded).substr(0, padded.size() - JSON_PADDING)}, "list");
        ASSERT_OK(in_place);
        EXPECT_EQ(in_place->value, parsed->value);
        EXPECT_EQ(in_place->strings, parsed->strings);
        ASSERT_EQ(parsed->strings.has_value(), c.apart);
        if (!c.apart) {
            EXPECT_EQ(parsed->value, *whole);
            continue;
        }
        // The member reads as an empty array in place; its strings are apart, in order.
        Value expected = *whole;
        const Value* list = whole->find("list");
        ASSERT_NE(list, nullptr);
        std::vector<std::string> strings;
        for (const Value& item : list->as_array()) strings.push_back(item.as_string());
        expected.set("list", Value::array());
        EXPECT_EQ(parsed->value, expected);
        EXPECT_EQ(std::vector<std::string>(parsed->strings->begin(), parsed->strings->end()),
                  strings);
    }
    const std::string faulty = "{\"list\": [\"x.com\",]}";
    auto bad = parse_json_apart(faulty, "list");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), parse_json(faulty).error().text());
    const std::string padded = faulty + std::string(JSON_PADDING, '\0');
    auto bad_in_place =
        parse_json_apart(PaddedText{std::string_view(padded.data(), faulty.size())}, "list");
    ASSERT_FALSE(bad_in_place);
    EXPECT_EQ(bad_in_place.error().text(), bad.error().text());
}

// The list is cut out where it is the root object's member, whatever comes
// before it; anything the cut cannot take as it is (an escape, a non-string, bytes
// that are no UTF-8, a key that may be escaped) leaves the text to the whole
// reading.
TEST(JsonParse, CutsTheListOutOfTheRootObjectOnly)
{
    using Strings = std::vector<std::string>;
    struct Case {
        std::string text;
        std::optional<Strings> strings;  // none: not cut
        std::string rest;
    } cases[] = {
        {R"({"a": {"list": [1]}, "list": ["a.com", "b.com"], "z": 2})", Strings{"a.com", "b.com"},
         R"({"a": {"list": [1]}, "list": [], "z": 2})"},
        {R"({"a": "x\"list\": [", "list": ["a.com"]})", Strings{"a.com"},
         R"({"a": "x\"list\": [", "list": []})"},
        {R"({"a": ["]", "}", {"b": "{"}], "list": [ ], "z": 1})", Strings{},
         R"({"a": ["]", "}", {"b": "{"}], "list": [], "z": 1})"},
        {" {\"b\":null,\"n\": -1.5e3,\"list\" : [ \"a.com\" ,\n\"b.com\" ] , \"c\" : false }",
         Strings{"a.com", "b.com"}, " {\"b\":null,\"n\": -1.5e3,\"list\" : [] , \"c\" : false }"},
        {"{\"list\": [\"\xc3\xbc.com\", \"\x7f\"]}", Strings{"\xc3\xbc.com", "\x7f"},
         R"({"list": []})"},
        {R"({"list": ["a\"b"]})", std::nullopt, ""},
        {R"({"list": ["a.com", 1]})", std::nullopt, ""},
        {R"({"list": "a.com"})", std::nullopt, ""},
        {R"({"li\u0073t": ["a.com"]})", std::nullopt, ""},
        {"{\"list\": [\"\xc0\xaf.com\"]}", std::nullopt, ""},
        {"{\"list\": [\"a\x01\"]}", std::nullopt, ""},
        {R"({"list": ["a.com" "b.com"]})", std::nullopt, ""},
        {R"({"list": ["a.com",]})", std::nullopt, ""},
        {R"({"list": ["a.com")", std::nullopt, ""},
        {R"({"other": ["a.com"]})", std::nullopt, ""},
        {R"({"a": "open, "list": ["a.com"]})", std::nullopt, ""},
        {R"(["a.com"])", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto cut = cut_out_list(c.text, "list");
        ASSERT_EQ(cut.has_value(), c.strings.has_value());
        if (!cut) continue;
        EXPECT_EQ(Strings(cut->strings.begin(), cut->strings.end()), *c.strings);
        EXPECT_EQ(cut->rest, c.rest);
    }
}

// Read in place, the list is cut out of the text and the rest read apart; a
// text read so must come to what the whole reading makes of it, value, list and
// fault alike, wherever the fault or the list sits.
TEST(JsonParse, InPlaceReadsAsTheWholeTextReads)
{
    const std::string cases[] = {
        R"({"list": ["a.com", "b.com"]})",
        "{\n  \"a\": {\"x\": [1, 2.5, null]},\n  \"list\": [\n    \"a.com\",\n    \"b.com\"\n  "
        "],\n  \"b\": true\n}",
        R"({"list": [], "b": 1})",
        R"({"li\u0073t": ["a.com"]})",
        R"({"list": ["a.com"], "list": ["b.com"]})",
        R"({"other": 1, "list": ["a.com"], "list": 2})",
        R"({"list": ["a\"b", "c.com"]})",
        R"({"list": ["a.com", 1]})",
        R"({"a": [1 2], "list": ["a.com"]})",
        R"({"a": [}, "list": ["a.com"]})",
        R"({"list": ["a.com"] "b": 1})",
        R"({"list": ["a.com",], "b": 1})",
        R"({"list": ["a.com" "b.com"]})",
        R"({"list": ["a.com"], "b": tru})",
        R"({"list": ["a.com"]} trailing)",
        R"({"list": ["a.com"])",
        R"({"list": ["a.com")",
        "{\"list\": [\"a\x01.com\"]}",
        "{\"list\": [\"a\xff.com\"]}",
        R"({"list": ["a.com"], "n": 18446744073709551616})",
        R"(["a.com"])",
        R"({"a": {"list": [1]}, "list": ["a.com"]})",
        R"({"a": "x\"list\": [", "list": ["a.com"]})",
        R"({"a": ["]", "}", {"b": "{"}], "list": ["a.com"], "z": {"list": 2}})",
        " \n{ \"a\" : -1.5e3 , \"b\":null,\"list\" : [ \"a.com\" ,\n\"b.com\" ] , \"c\" : false "
        "}\t",
        "{\"list\": [\"\xc3\xbc.com\", \"b\x7f.com\"]}",
        "{\"list\": [\"\xc0\xaf.com\"]}",
        R"({"list": "a.com"})",
        R"({"list": [ ]})",
        R"({"a": [1, 2}, "list": ["a.com"]})",
        R"({"a": "open, "list": ["a.com"]})",
        R"({"x\"y": 1, "list": ["a.com"]})",
        R"({"list": ["a.com"], "b": [1, {"c": "]"}]})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const std::string padded = text + std::string(JSON_PADDING, '\0');
        auto whole = parse_json_apart(text, "list");
        auto in_place =
            parse_json_apart(PaddedText{std::string_view(padded.data(), text.size())}, "list");
        ASSERT_EQ(bool(in_place), bool(whole));
        if (!whole) {
            EXPECT_EQ(in_place.error().text(), whole.error().text());
            continue;
        }
        EXPECT_EQ(in_place->value, whole->value);
        EXPECT_EQ(in_place->strings, whole->strings);
    }
}

TEST(JsonWrite, PrettyFormMatchesTheFileForm)
{
    auto v =
        parse_json(R"({"version":3,"list":[],"map":{},"items":[1,{"k":"v\n\"q\""}],"none":null})");
    ASSERT_OK(v);
    EXPECT_EQ(to_pretty(*v),
              "{\n"
              "  \"version\": 3,\n"
              "  \"list\": [],\n"
              "  \"map\": {},\n"
              "  \"items\": [\n"
              "    1,\n"
              "    {\n"
              "      \"k\": \"v\\n\\\"q\\\"\"\n"
              "    }\n"
              "  ],\n"
              "  \"none\": null\n"
              "}");
}

TEST(JsonWrite, CompactSortedOrdersKeysByBytesAtEveryLevel)
{
    auto v = parse_json(R"({"b":1,"a":{"z":[{"y":1,"x":2}],"B":true},"_":null})");
    ASSERT_OK(v);
    EXPECT_EQ(to_compact_sorted(*v), R"({"_":null,"a":{"B":true,"z":[{"x":2,"y":1}]},"b":1})");
}

TEST(JsonWrite, ControlCharactersAreEscapedAndTextRoundTrips)
{
    std::string text = std::string("a\x01\x1f") + "\xc3\xa9\t";
    std::string written = to_compact(Value(text));
    EXPECT_EQ(written, "\"a\\u0001\\u001f\xc3\xa9\\t\"");
    auto back = parse_json(written);
    ASSERT_OK(back);
    EXPECT_EQ(back->as_string(), text);
}

}  // namespace
}  // namespace tamsel::json

namespace tamsel::json {
namespace {

TEST(JsonWrite, SpilledTextEqualsTheWholeText)
{
    auto v = parse_json(R"({"a":[1,2,{"b":"cccccccccccccccc"}],"d":{},"e":[],"f":"x"})");
    ASSERT_OK(v);
    for (size_t threshold : {1u, 7u, 64u, 4096u}) {
        std::string spilled, buffer;
        TextWriter w(buffer, true);
        w.set_spill(threshold, [&](std::string_view chunk) { spilled += chunk; });
        write_value(w, *v);
        w.flush();
        EXPECT_TRUE(buffer.empty());
        EXPECT_EQ(spilled, to_pretty(*v)) << threshold;
    }
}

// An array written in one form and then continued holds the same text as the
// whole array written at once, at every depth and in either layout, whatever its
// elements are (nested arrays and objects end in brackets of their own). A text
// that is no array with elements is not continued.
TEST(JsonWrite, AContinuedArrayReadsAsTheWholeArray)
{
    auto elements = parse_json(R"([1, "two", [3, [4]], {"five": [5], "six": {}}, [], {}])");
    ASSERT_OK(elements);
    const auto& all = elements->as_array();
    for (bool pretty : {true, false}) {
        for (uint32_t depth = 0; depth <= 3; ++depth) {
            const uint32_t form = depth * 2 + (pretty ? 1 : 0);
            for (size_t head = 1; head < all.size(); ++head) {
                SCOPED_TRACE(::testing::Message()
                             << "pretty " << pretty << ", depth " << depth << ", head " << head);
                std::string whole;
                TextWriter at_once = TextWriter::in_form(whole, form);
                write_value(at_once, *elements);

                std::string text;
                TextWriter first = TextWriter::in_form(text, form);
                first.begin_array();
                for (size_t i = 0; i < head; ++i) write_value(first, all[i]);
                first.end_array();
                auto more = TextWriter::continuing_array(text, form);
                ASSERT_TRUE(more.has_value());
                for (size_t i = head; i < all.size(); ++i) write_value(*more, all[i]);
                more->end_array();
                EXPECT_EQ(text, whole);
            }
            for (std::string none : {"[]", "{}", "\"x\"", "[1", ""}) {
                const std::string kept = none;
                EXPECT_FALSE(TextWriter::continuing_array(none, form).has_value()) << kept;
                EXPECT_EQ(none, kept);
            }
        }
    }
}

}  // namespace
}  // namespace tamsel::json
