/*
 * Checks how Args reads one named key from a command's parsed JSON arguments as a u32, a text, a
 * yes/no, an optional text or a record. Every failed read has the text "invalid args `key` for
 * command `name`: " followed by the reason, so the tests compare whole strings. A missing key and
 * a document that is null itself both read as a missing required key. Keys other than the one
 * asked for are ignored.
 */
#include "commands/command_args.hpp"

#include "base/json_parse.hpp"
#include "base/try.hpp"
#include "state/lock_records.hpp"
#include "support/testing.hpp"

namespace tamsel::commands {
namespace {

// TAMSEL_MUST unwraps the parse result, so each test works on a plain json::Value; every text
// given here is valid JSON.
json::Value parse(const char* text)
{
    return TAMSEL_MUST(json::parse_json(text));
}

// The table runs from the u32 bounds 0 and 4294967295 through one past the top, a negative, a
// fraction, a string and null; each error text names the JSON type the reader actually saw.
TEST(CommandArgs, WholeNumbersAreUnsigned32BitIntegersOnly)
{
    struct Case {
        const char* args;
        const char* error;  // nullptr: reads as `value`
        uint32_t value;
    } cases[] = {
        {R"({"minutes": 0})", nullptr, 0},
        {R"({"minutes": 4294967295})", nullptr, 4294967295u},
        {R"({"minutes": 30, "extra": "ignored", "minutes_2": -1})", nullptr, 30},
        {R"({"minutes": -5})",
         "invalid args `minutes` for command `start_quick_block`: invalid value: integer `-5`, "
         "expected u32",
         0},
        {R"({"minutes": 4294967296})",
         "invalid args `minutes` for command `start_quick_block`: invalid value: integer "
         "`4294967296`, expected u32",
         0},
        {R"({"minutes": 30.5})",
         "invalid args `minutes` for command `start_quick_block`: invalid type: floating point "
         "`30.5`, expected u32",
         0},
        {R"({"minutes": "30"})",
         "invalid args `minutes` for command `start_quick_block`: invalid type: string \"30\", "
         "expected u32",
         0},
        {R"({"minutes": null})",
         "invalid args `minutes` for command `start_quick_block`: invalid type: null, expected u32",
         0},
        // Keys keep their exact spelling: no case conversion.
        {R"({"Minutes": 30})",
         "invalid args `minutes` for command `start_quick_block`: command start_quick_block "
         "missing required key minutes",
         0},
        {R"(null)",
         "invalid args `minutes` for command `start_quick_block`: command start_quick_block "
         "missing required key minutes",
         0},
    };
    // Each case gets a fresh Args over its own document. A null error means the read must succeed
    // with value; otherwise its error text must match exactly.
    for (const auto& c : cases) {
        json::Value args = parse(c.args);
        auto read = Args("start_quick_block", args).whole_number("minutes");
        if (c.error == nullptr) {
            ASSERT_OK(read);
            EXPECT_EQ(*read, c.value) << c.args;
        } else {
            // This is asserted before error() is used, so a read that wrongly succeeds ends the
            // case here.
            ASSERT_FALSE(read) << c.args;
            EXPECT_EQ(read.error().text(), c.error);
        }
    }
}

TEST(CommandArgs, TextsAndYesNo)
{
    // One document serves every read: "on": 1 shows that yes_no does not take a number as true,
    // and "n": 5 shows that text does not turn a number into a string.
    json::Value args = parse(R"({"reason": "bills", "done": true, "on": 1, "n": 5})");
    Args read("c", args);
    EXPECT_EQ(read.text("reason").value(), "bills");
    EXPECT_EQ(read.yes_no("done").value(), true);
    EXPECT_EQ(read.yes_no("on").error().text(),
              "invalid args `on` for command `c`: invalid type: integer `1`, expected a boolean");
    EXPECT_EQ(read.text("n").error().text(),
              "invalid args `n` for command `c`: invalid type: integer `5`, expected a string");
}

TEST(CommandArgs, OptionalTextMayBeAbsentOrNull)
{
    json::Value without = parse(R"({"email": "a@b.c"})");
    json::Value with_null = parse(R"({"name": null})");
    json::Value with_name = parse(R"({"name": "Ada"})");
    json::Value with_number = parse(R"({"name": 3})");
    // An absent key and an explicit null both give nullopt, while a number stays an error rather
    // than becoming nullopt.
    EXPECT_EQ(Args("register", without).optional_text("name").value(), std::nullopt);
    EXPECT_EQ(Args("register", with_null).optional_text("name").value(), std::nullopt);
    EXPECT_EQ(Args("register", with_name).optional_text("name").value(), "Ada");
    EXPECT_FALSE(Args("register", with_number).optional_text("name"));
    // The required reader, unlike optional_text, fails when the key is absent; here the document
    // holds only "name".
    EXPECT_EQ(Args("register", with_null).text("email").error().text(),
              "invalid args `email` for command `register`: command register missing required "
              "key email");
}

TEST(CommandArgs, RecordsReadByTheirOwnRules)
{
    json::Value good = parse(
        R"({"lock": ["l1", "quick", "2026-03-02T10:00:00Z", "2026-03-02T11:00:00Z", null, "u"]})");
    // The record is read here from a six-item array. The object form below lacks fields and fails
    // naming one of them, starts_at.
    auto lock = Args("c", good).record<state::Lock>("lock");
    ASSERT_OK(lock);
    EXPECT_EQ(lock->id, "l1");

    json::Value missing_field = parse(R"({"lock": {"id": "l1", "kind": "quick"}})");
    EXPECT_EQ(Args("c", missing_field).record<state::Lock>("lock").error().text(),
              "invalid args `lock` for command `c`: missing field `starts_at`");
    json::Value absent = parse(R"({})");
    EXPECT_EQ(Args("c", absent).record<state::Lock>("lock").error().text(),
              "invalid args `lock` for command `c`: command c missing required key lock");
}

}  // namespace
}  // namespace tamsel::commands
