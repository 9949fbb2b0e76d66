#include "base/json_parse.hpp"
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

TEST(JsonWrite, PrettyFormMatchesTheFileForm)
{
    auto v = parse_json(R"({"version":3,"list":[],"map":{},"items":[1,{"k":"v\n\"q\""}],"none":null})");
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

}  // namespace
}  // namespace tamsel::json
