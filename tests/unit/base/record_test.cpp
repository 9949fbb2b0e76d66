/*
 * Tests the record layer, which reads and writes plain structs through a Record<T> specialisation
 * listing each field's key, member pointer and rule. Text is parsed by json::parse_json, then
 * converted by from_value<T>, and written back with to_value or the text writers. The cases cover
 * object and array input, required, duplicate and unknown keys, integer ranges, lenient fields,
 * error paths, written key order and aliases.
 */
#include "base/json_parse.hpp"
#include "base/record.hpp"
#include "support/testing.hpp"

namespace tamsel::record {

struct Inner {
    std::string id;
    uint32_t count = 0;
};

// Every field has a default, so a short array still reads; fallback starts as {"fb", 7}, the value
// a Lenient failure must leave in place.
struct Outer {
    std::string name = "default";
    std::optional<std::string> note;
    int64_t cents = 0;
    std::vector<Inner> items;
    std::optional<Inner> lenient_inner;
    Inner fallback{"fb", 7};
    std::vector<uint32_t> strict_numbers;
    std::map<std::string, std::string> fired;
};

template <>
struct Record<Inner> {
    static constexpr std::string_view name = "Inner";
    // Because id is Required, the array ["x"] is rejected even though it supplies id.
    static constexpr auto fields =
        std::make_tuple(field("id", &Inner::id, Rule::Required), field("count", &Inner::count));
};

template <>
struct Record<Outer> {
    static constexpr std::string_view name = "Outer";
    // The declaration order here is the order keys are written in. Items, lenient_inner and
    // fallback are read leniently, while a bad element of strict_numbers or fired fails the whole
    // Outer.
    static constexpr auto fields = std::make_tuple(
        field("name", &Outer::name), field("note", &Outer::note), field("cents", &Outer::cents),
        field("items", &Outer::items, Rule::LenientList),
        field("lenient_inner", &Outer::lenient_inner, Rule::Lenient),
        field("fallback", &Outer::fallback, Rule::Lenient),
        field("strict_numbers", &Outer::strict_numbers), field("fired", &Outer::fired));
};

struct Renamed {
    std::vector<uint32_t> blocks;
    uint32_t count = 0;
};

template <>
struct Record<Renamed> {
    static constexpr std::string_view name = "Renamed";
    // The key "locks" is accepted for blocks when reading only, so writing still emits "blocks".
    static constexpr auto fields = std::make_tuple(field("blocks", &Renamed::blocks).also_read_as("locks"),
                                                   field("count", &Renamed::count));
};

namespace {

// A parse error is returned unchanged as the Result's error, so a test checks either stage's
// failure the same way.
template <typename T>
Result<T> read_text(const char* text)
{
    auto v = json::parse_json(text);
    if (!v)
        return tl::unexpected(v.error());
    return from_value<T>(*v);
}

TEST(Record, ObjectAndArrayFormsReadAlike)
{
    auto a = read_text<Inner>(R"({"id": "x", "count": 4})");
    auto b = read_text<Inner>(R"(["x", 4])");
    ASSERT_OK(a);
    ASSERT_OK(b);
    EXPECT_EQ(a->id, "x");
    EXPECT_EQ(b->count, 4u);
    // A short array is an error for a record with a required key ...
    EXPECT_FALSE(read_text<Inner>(R"(["x"])"));
    EXPECT_FALSE(read_text<Inner>(R"(["x", 1, 2])"));
    // ... and fills defaults for a record whose every key has one.
    auto o = read_text<Outer>(R"(["n"])");
    ASSERT_OK(o);
    EXPECT_EQ(o->name, "n");
    EXPECT_EQ(o->fallback.id, "fb");
}

// The u32 bounds: 4294967295 reads, while 4294967296 and -1 fail. A repeated unknown key holding
// nested values is skipped, but a repeated known key fails.
TEST(Record, ReadingRulesTable)
{
    struct Case {
        const char* text;
        bool ok;
        const char* error_part;
    } cases[] = {
        {R"({"id": "x"})", true, ""},
        {R"({"count": 1})", false, "missing field `id`"},
        {R"({"id": "x", "id": "y"})", false, "duplicate field `id`"},
        {R"({"id": "x", "other": [1, {"deep": 2}], "other": 3})", true, ""},
        {R"({"id": "x", "count": -1})", false, "expected u32"},
        {R"({"id": "x", "count": 4294967296})", false, "expected u32"},
        {R"({"id": "x", "count": 4294967295})", true, ""},
        {R"({"id": "x", "count": 1.0})", false, "floating point"},
        {R"({"id": "x", "count": "1"})", false, "string"},
        {R"({"id": 5})", false, "expected a string"},
        {R"("x")", false, "expected struct Inner"},
    };
    for (const auto& c : cases) {
        auto r = read_text<Inner>(c.text);
        EXPECT_EQ(r.has_value(), c.ok) << c.text;
        // The message is checked only on an expected failure; a wrong ok flag is already reported
        // above.
        if (!c.ok && !r) {
            EXPECT_NE(r.error().message.find(c.error_part), std::string::npos)
                << c.text << " -> " << r.error().message;
        }
    }
}

TEST(Record, LenientListsDropOnlyTheBadElements)
{
    // Only {"id": "a"} and ["d", 1] survive. The missing id, the bare 7 and the duplicate id are
    // each dropped without failing Outer.
    auto o = read_text<Outer>(R"({"items": [{"id": "a"}, {"count": 2}, 7, {"id": "b", "id": "c"}, ["d", 1]]})");
    ASSERT_OK(o);
    ASSERT_EQ(o->items.size(), 2u);
    EXPECT_EQ(o->items[0].id, "a");
    EXPECT_EQ(o->items[1].id, "d");
    auto not_array = read_text<Outer>(R"({"items": 12})");
    ASSERT_OK(not_array);
    EXPECT_TRUE(not_array->items.empty());
}

TEST(Record, LenientValuesFallBackToTheDefault)
{
    // Lenient_inner lacks its required id and ends unset, while fallback, given a number, keeps
    // {"fb", 7}.
    auto o = read_text<Outer>(R"({"lenient_inner": {"count": 1}, "fallback": 3})");
    ASSERT_OK(o);
    EXPECT_FALSE(o->lenient_inner.has_value());
    EXPECT_EQ(o->fallback.id, "fb");
    EXPECT_EQ(o->fallback.count, 7u);
}

TEST(Record, StrictValuesNameTheirPath)
{
    auto o = read_text<Outer>(R"({"strict_numbers": [1, 2, -3]})");
    ASSERT_FALSE(o);
    // The path gives the list index of the bad value, here -3 at index 2.
    EXPECT_NE(o.error().message.find("(at strict_numbers[2])"), std::string::npos) << o.error().message;
    auto f = read_text<Outer>(R"({"fired": {"a": "x", "b": 1}})");
    ASSERT_FALSE(f);
    EXPECT_NE(f.error().message.find("(at fired.b)"), std::string::npos) << f.error().message;
}

TEST(Record, WritesInDeclarationOrderAndRoundTrips)
{
    Outer o;
    o.note = "n";
    o.items = {{"a", 1}};
    // Inserted b first, yet written a first, since std::map iterates in key order.
    o.fired = {{"b", "2026-01-02"}, {"a", "2026-01-01"}};
    std::string text = to_pretty_text(o);
    // The first 26 characters show that name, with its default, comes first and that pretty output
    // indents by two spaces.
    EXPECT_EQ(text.substr(0, 26), "{\n  \"name\": \"default\",\n  \"");
    EXPECT_NE(text.find("\"fired\": {\n    \"a\": \"2026-01-01\",\n    \"b\""), std::string::npos) << text;
    auto back = read_text<Outer>(text.c_str());
    ASSERT_OK(back);
    EXPECT_EQ(to_pretty_text(*back), text);
    EXPECT_EQ(to_value(o), *json::parse_json(text));
}

TEST(Record, AnAliasReadsTheSameFieldAndIsNeverWritten)
{
    auto by_alias = read_text<Renamed>(R"({"locks": [1, 2]})");
    ASSERT_OK(by_alias);
    EXPECT_EQ(by_alias->blocks, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(to_compact_text(*by_alias), R"({"blocks":[1,2],"count":0})");
    // Both names at once give the field twice.
    auto both = read_text<Renamed>(R"({"blocks": [1], "locks": [2]})");
    ASSERT_FALSE(both);
    EXPECT_NE(both.error().message.find("duplicate field `blocks`"), std::string::npos)
        << both.error().message;
    // An alias is a key like any other: strict reading still applies to its value.
    EXPECT_FALSE(read_text<Renamed>(R"({"locks": [-1]})"));
}

}  // namespace
}  // namespace tamsel::record
