/*
 * Checks how read_data turns JSON text into a Data record and how write_data turns it back. Most
 * reads go through read_parts, which wraps key-value fragments in one object. Each test pins one
 * rule: absent keys take values from a fresh default record, lenient keys drop only the part that
 * fails to read, and strict keys fail the whole read with a message naming the key path. Written
 * text also has a fixed layout and key order. The last tests write a record with every field set,
 * read it back, and require equality, byte-identical rewriting and deep copies.
 */
#include "state/data.hpp"

#include "base/json_parse.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

const char* const TASK_A =
    R"({"id": "a", "list_id": "l", "title": "A", "est_minutes": 25, "status": "open", "sort_order": 0, "updated_at": "u"})";
const char* const TASK_C =
    R"({"id": "c", "list_id": "l", "title": "C", "est_minutes": 25, "status": "done", "sort_order": 2, "updated_at": "u"})";
const char* const TASK_NO_TITLE =
    R"({"id": "b", "list_id": "l", "est_minutes": 25, "status": "open", "sort_order": 1, "updated_at": "u"})";

// Wraps the fragments in braces with ", " between them, so the fragments "a": 1 and "b": 2 give
// {"a": 1, "b": 2}, and no fragments give {}.
Result<Data> read_parts(std::initializer_list<std::string> parts)
{
    std::string text = "{";
    // text.size() > 1 holds only once a part follows the opening brace, so no separator ever comes
    // straight after it.
    for (const auto& p : parts) text += (text.size() > 1 ? ", " : "") + p;
    return read_data(text + "}");
}

TEST(Data, MissingKeysComeFromAFreshDefaultRecord)
{
    auto a = read_data("{}");
    // Whitespace and newlines around the object are accepted.
    auto b = read_data(" {\n}\n\t");
    ASSERT_OK(a);
    ASSERT_OK(b);
    EXPECT_EQ(a->version, DATA_VERSION);
    // The device id is generated on each read: 36 characters long, and two reads of empty objects
    // get different ids.
    EXPECT_EQ(a->device_id.size(), 36u);
    EXPECT_NE(a->device_id, b->device_id);
    ASSERT_EQ(a->lists.size(), 1u);
    EXPECT_EQ(a->lists[0].id, DEFAULT_LIST_ID);
    EXPECT_EQ(a->settings.sites, default_settings().sites);
    EXPECT_EQ(a->adult_domains, default_adult_domains());
    EXPECT_FALSE(a->focus);
    EXPECT_TRUE(a->fired.empty() && a->pending.empty() && a->tasks.empty());

    // Keys that are present keep their values even when empty, so an empty lists array is not
    // refilled with the default list.
    auto kept = read_parts({R"("device_id": "dev")", R"("lists": [])", R"("adult_domains": [])"});
    ASSERT_OK(kept);
    EXPECT_EQ(kept->device_id, "dev");
    EXPECT_TRUE(kept->lists.empty());
    EXPECT_TRUE(kept->adult_domains.empty());
}

TEST(Data, LenientKeysCostOnlyTheDamagedPart)
{
    // Between two valid tasks sit a task with no title and a bare number. Both bad elements are
    // dropped, the good tasks keep their order, and the later streak key still reads.
    auto tasks = read_parts(
        {std::string(R"("tasks": [)") + TASK_A + ", " + TASK_NO_TITLE + ", 7, " + TASK_C + "]",
         R"("streak": 4)"});
    ASSERT_OK(tasks);
    ASSERT_EQ(tasks->tasks.size(), 2u);
    EXPECT_EQ(tasks->tasks[0].id, "a");
    EXPECT_EQ(tasks->tasks[1].id, "c");
    EXPECT_EQ(tasks->streak, 4u);

    // A tasks or lists value of the wrong JSON type reads as an empty list instead of failing the
    // read.
    auto not_list =
        read_parts({R"("tasks": 12)", R"("lists": {"id": "x"})", R"("presenting": true)"});
    ASSERT_OK(not_list);
    EXPECT_TRUE(not_list->tasks.empty());
    EXPECT_TRUE(not_list->lists.empty());
    EXPECT_TRUE(not_list->presenting);

    // Each of these settings values (null, an array, or an object holding a field of the wrong
    // shape) replaces the whole settings with the defaults, while the sibling onboarding_done key
    // still reads.
    for (const char* settings :
         {"null", R"({"chime": {"enabled": true}})", R"({"sites": 3})", "[]"}) {
        auto r =
            read_parts({std::string(R"("settings": )") + settings, R"("onboarding_done": true)"});
        ASSERT_OK(r);
        EXPECT_EQ(r->settings.sites, default_settings().sites) << settings;
        EXPECT_EQ(r->settings.chime, Chime{}) << settings;
        EXPECT_TRUE(r->onboarding_done);
    }
    // A settings object with one valid field keeps that field, so absent settings fields are
    // filled in, not rejected.
    auto custom = read_parts({R"("settings": {"block_warning_min": 3})"});
    ASSERT_OK(custom);
    EXPECT_EQ(custom->settings.block_warning_min, 3u);

    // A focus or last_session value that does not read becomes an empty optional.
    auto focus = read_parts({R"("focus": {"task_title": "T"})", R"("last_session": 5)"});
    ASSERT_OK(focus);
    EXPECT_FALSE(focus->focus);
    EXPECT_FALSE(focus->last_session);

    // yesterday reads from an object, with missing fields set to zero, or from a four-element
    // array taken in order. A negative field, a repeated field or null gives the default instead.
    struct Case {
        const char* value;
        Yesterday expected;
    } yesterdays[] = {
        {R"({"blocks_kept": 2})", {2, 0, 0, 0}},
        {R"({"blocks_kept": 2, "tasks_done": -1})", {}},
        {R"({"blocks_kept": 2, "blocks_kept": 3})", {}},
        {"null", {}},
        {"[1, 2, 3, 4]", {1, 2, 3, 4}},
    };
    for (const auto& c : yesterdays) {
        auto r = read_parts({std::string(R"("yesterday": )") + c.value});
        ASSERT_OK(r);
        EXPECT_EQ(r->yesterday, c.expected) << c.value;
    }
}

TEST(Data, StrictKeysFailTheWholeRead)
{
    // Each case gives a fragment that must fail the read and text the error message must contain:
    // the key path, such as account.email, fired.r2 or adult_domains[1], or the reason for
    // duplicate and missing fields. Numbers outside a key's range fail, such as 4294967296 for
    // version, one past the 32-bit unsigned maximum, or one past the signed 64-bit maximum for
    // local_balance_cents. So do fractions and exponent forms.
    struct Case {
        std::string part;
        const char* error_part;
    } cases[] = {
        {R"("streak": -1)", "streak"},
        {R"("streak": 1.5)", "streak"},
        {R"("version": "3")", "version"},
        {R"("version": 4294967296)", "version"},
        {R"("local_balance_cents": 9223372036854775808)", "local_balance_cents"},
        {R"("clock_offset_ms": 1e3)", "clock_offset_ms"},
        {R"("device_id": null)", "device_id"},
        {R"("onboarding_done": 1)", "onboarding_done"},
        {R"("account": {"email": 5})", "account.email"},
        {R"("account": {"signed_in": true, "signed_in": false})", "duplicate field `signed_in`"},
        {R"("day_plans": [{"date": "2026-03-01", "skipped": false}, {"date": "2026-03-02"}])",
         "missing field `skipped`"},
        {R"("pending": [{"kind": "task", "id": "t", "data": null, "updated_at": "u"}])",
         "missing field `deleted`"},
        {R"("pending": 3)", "pending"},
        {R"("fired": {"r1": "2026-03-01", "r2": 2})", "fired.r2"},
        {R"("fired": [])", "fired"},
        {R"("adult_domains": ["a.com", null])", "adult_domains[1]"},
        {R"("adult_domains": ["a.com"], "adult_domains": [])", "duplicate field `adult_domains`"},
        {R"("adult_domains": "a.com")", "adult_domains"},
        {R"("last_rollover_date": 20260301)", "last_rollover_date"},
        {R"("streak": 1, "streak": 2)", "duplicate field `streak`"},
    };
    for (const auto& c : cases) {
        auto r = read_parts({c.part});
        ASSERT_FALSE(r) << c.part;
        EXPECT_NE(r.error().message.find(c.error_part), std::string::npos)
            << c.part << " -> " << r.error().message;
    }
    // The whole text must be exactly one JSON object. Other top-level values, content after the
    // object, empty text and malformed syntax all fail.
    for (const char* whole : {"[]", "null", "3", "\"{}\"", "{} {}", "{}x", "", "{\"a\": }"})
        EXPECT_FALSE(read_data(whole)) << whole;
    // Syntax errors report a position, and the stray comma here sits on the third line.
    auto syntax = read_data("{\n  \"streak\": 1,\n  \"tasks\": [,]\n}");
    ASSERT_FALSE(syntax);
    EXPECT_NE(syntax.error().message.find("line 3 column"), std::string::npos)
        << syntax.error().message;

    // An unknown top-level key does not fail the read, but it is not kept, so writing the record
    // back leaves it out.
    auto unknown = read_parts({R"("theme": {"dark": true})", R"("streak": 2)"});
    ASSERT_OK(unknown);
    std::string text;
    write_data(*unknown, text);
    EXPECT_EQ(text.find("theme"), std::string::npos);
}

TEST(Data, WrittenFormOfTheDefaultRecord)
{
    Data d = default_data();
    std::string text;
    write_data(d, text);
    // The written form indents by two spaces and starts with version. The 17 characters cover the
    // brace, the newline, the indent and the version line with its comma.
    EXPECT_EQ(text.substr(0, 17), "{\n  \"version\": 3,");
    EXPECT_NE(text.find("\n  \"focus\": null,\n"), std::string::npos);
    EXPECT_NE(text.find("\n  \"fired\": {},\n"), std::string::npos);
    EXPECT_NE(text.find("\n  \"tasks\": [],\n"), std::string::npos);
    // Optional fields are written as null, not left out, and each nesting level indents two more
    // spaces.
    EXPECT_NE(text.find("\n  \"account\": {\n    \"signed_in\": false,\n    \"user_id\": null,"),
              std::string::npos);
    EXPECT_NE(text.find("\n      \"read_label\": \"Read with me\",\n"), std::string::npos);
    // The text ends with the closing brace and no trailing newline. The last 25 characters are the
    // final key's line plus that brace.
    EXPECT_EQ(text.substr(text.size() - 25), "\n  \"clock_offset_ms\": 0\n}");
    // Every key of Data, once and in order, and nothing else at the top level.
    auto v = json::parse_json(text);
    ASSERT_OK(v);
    // The parsed top-level object must hold exactly the keys from field_keys, in the same order,
    // one for one.
    auto keys = record::field_keys<Data>();
    ASSERT_EQ(v->as_object().size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(v->as_object()[i].first, keys[i]);
    auto back = read_data(text);
    ASSERT_OK(back);
    EXPECT_EQ(*back, d);
}

// Builds a record with every field set away from its default, including edge values. These include
// the largest 32-bit unsigned est_minutes, the smallest int64 sort order, negative balance and
// clock offset, optionals both present and absent, and a label with a quote-free tab, newline,
// backslash and non-ASCII bytes.
Data full_data()
{
    Data d = default_data();
    d.onboarding_done = true;
    d.presenting = true;
    d.account = {true,    "user-1", "a@example.org", "Ann \"Q\"", 1250, "2026-03-01T08:30:00.000Z",
                 "cursor"};
    d.local_balance_cents = -300;
    d.settings.task_apps = {{"writing", {"Pages", "docs.google.com"}}, {"general", {}}};
    d.settings.nudges.read_label = "Tab\there\nnewline \\ \xC3\xA9";
    d.settings.sites.push_back(new_blocked_site("news.ycombinator.com", "news", true));
    d.lists.push_back({"l2", "Work", -4, "2026-03-01T08:00:00.000Z"});
    d.tasks = {{"t1", "l2", "Write", 30, "writing", "2026-03-01T17:00:00.000Z", "open", -1, "u1"},
               {"t2", std::string(DEFAULT_LIST_ID), "Read", 4294967295u, std::nullopt, std::nullopt,
                "done", INT64_MIN, "u2"}};
    d.schedules = {{"s1",
                    "Work",
                    "weekdays",
                    {0, 1, 2, 3, 4},
                    {{"a", "09:00", "12:00", true}, {"", "13:00", "24:00", false}},
                    TodayKeeps{"2026-03-01", {{"09:00", "10:00"}}},
                    true,
                    "u"},
                   {"s2", std::nullopt, "custom", {}, {}, std::nullopt, false, "u"}};
    d.locks = {{"k1", "quick", "2026-03-01T09:00:00.000Z", "2026-03-01T10:00:00.000Z",
                "2026-03-01T09:30:00.000Z", "u"},
               {"k2", "focus", "a", "b", std::nullopt, "u"}};
    d.lifetime = {{"f1", "example.com", "2026-03-01T09:00:00.000Z"}};
    d.unblock_requests = {{"r1", "adult", "example.net", "why", "c", "o", "x", std::nullopt, "u"}};
    d.alarms = {{"a1", "Up", "07:00", {5, 6}, "Glass", 30u, true, "u"},
                {"a2", "Night", "22:00", {}, "Ping", std::nullopt, false, "u"}};
    LastSession recap{"p", "focus", "t1", "Write", "done", 1500, "e", true};
    d.focus = FocusRun{"s",  "break", std::nullopt, std::nullopt, std::nullopt,          300,
                       "a",  "b",     120,          std::nullopt, {"Xcode", "Terminal"}, 3,
                       recap};
    d.last_session = LastSession{"q", "break", std::nullopt, std::nullopt, "timeup", 0, "", false};
    d.focus_history = {{"h1", "t1", "Write", "writing", "a", "b", "c", 25, "k2", 2, true, "u"},
                       {"h2", std::nullopt, std::nullopt, std::nullopt, "a", "b", std::nullopt, 0,
                        std::nullopt, 0, false, "u"}};
    d.day_plans = {{"2026-03-01", "2026-03-01T07:00:00.000Z", false},
                   {"2026-03-02", std::nullopt, true}};
    d.block_ends = {{"e1", "s1:09:00:2026-03-01", "tired", 100, "a", "b", "u"}};
    d.days = {{"2026-03-01",
               {{"k1", "09:00", "10:00", false}, {"s1:09:00:2026-03-01", "09:00", "12:00", true}},
               1,
               2}};
    d.streak = 7;
    d.yesterday = {1, 2, 3, 4};
    d.last_rollover_date = "2026-03-01";
    d.adult_domains.push_back("example.xxx");
    d.adult_version = "v12";
    // A pending change carries arbitrary JSON: here an object holding a fraction and an array with
    // null, a boolean and a negative number.
    json::Value change_data = json::Value::object();
    change_data.push("n", json::Value(1.5));
    change_data.push(
        "list", json::Value(json::Value::Array{json::Value(), json::Value(true), json::Value(-2)}));
    d.pending = {{"task", "t1", change_data, "u", false},
                 {"settings", "settings", json::Value(), "u", true}};
    d.last_error = "sync: 500";
    // The fired entries are inserted out of byte order, which the write test relies on to check
    // sorting.
    d.fired = {{"task:t1", "2026-03-01"}, {"Alarm:a1", "2026-03-01"}, {"block:k1", "2026-02-28"}};
    d.clock_offset_ms = -123456;
    return d;
}

TEST(Data, EveryRecordSurvivesAWriteAndARead)
{
    Data d = full_data();
    std::string text;
    write_data(d, text);
    auto back = read_data(text);
    ASSERT_OK(back);
    EXPECT_EQ(*back, d);
    std::string again;
    write_data(*back, again);
    // A second write of the read-back record must match the first byte for byte, so equal records
    // always write the same text.
    EXPECT_EQ(again, text);
    // fired in byte order, whatever the order of insertion.
    auto a = text.find("\"Alarm:a1\""), b = text.find("\"block:k1\""), t = text.find("\"task:t1\"");
    // Uppercase 'A' sorts before lowercase 'b' and 't' in byte order, so Alarm:a1 is written
    // first.
    EXPECT_TRUE(a < b && b < t);
    EXPECT_NE(text.back(), '\n');
    // A copy is deep: changing it leaves the original alone.
    Data copy = d;
    // Edits both an optional nested inside focus and a JSON value inside pending, so both kinds of
    // member must be copied deeply.
    copy.focus->after->task_title = "changed";
    copy.pending[0].data.as_object()[0].second = json::Value(2);
    EXPECT_EQ(d.focus->after->task_title, "Write");
    EXPECT_EQ(d.pending[0].data.as_object()[0].second, json::Value(1.5));
}

}  // namespace
}  // namespace tamsel::state
