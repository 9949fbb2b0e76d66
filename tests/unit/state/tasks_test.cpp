/*
 * Tests the task and task-list JSON conversions. read_task refuses wrongly typed, duplicated or
 * out-of-range fields and names any missing one. task_to_value writes all nine keys, with null for
 * absent options, so a round trip returns an equal task. list_order ranks the default list first,
 * and is_open treats only the exact status "done" as closed.
 */
#include "state/tasks.hpp"

#include <algorithm>

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

// A JSON syntax error is passed through unchanged, so a case can fail either in the parser or in
// read_task.
Result<Task> read_text(const std::string& text)
{
    auto v = json::parse_json(text);
    if (!v) return tl::unexpected(v.error());
    return read_task(*v);
}

// Holds the seven required keys without braces, so each case can append keys before the closing
// brace.
constexpr const char* BASE =
    R"("id": "t1", "list_id": "l1", "title": "Write", "est_minutes": 30, "status": "open",
       "sort_order": 2, "updated_at": "2026-03-01T08:30:00.000Z")";

TEST(Tasks, ReadingRules)
{
    struct Case {
        std::string extra;  // replaces or adds keys after BASE
        bool ok;
    } cases[] = {
        {"", true},
        {R"(, "category": null, "due_at": null)", true},
        {R"(, "category": "writing")", true},
        {R"(, "category": 5)", false},
        {R"(, "due_at": 1)", false},
        {R"(, "status": "open")", false},  // given twice
        {R"(, "unknown": {"x": [1]})", true},
    };
    for (const auto& c : cases) {
        auto r = read_text("{" + std::string(BASE) + c.extra + "}");
        EXPECT_EQ(r.has_value(), c.ok) << c.extra;
    }
    // The estimate must fit an unsigned 32-bit integer and the sort order a signed 64-bit one.
    // 4294967295 and -9223372036854775808 pass, one past either limit fails, and fractions or
    // quoted numbers fail even when whole.
    struct Value {
        const char* est;
        const char* sort;
        bool ok;
    } values[] = {
        {"30", "2", true},          {"4294967295", "-9223372036854775808", true},
        {"30.5", "2", false},       {"-1", "2", false},
        {"4294967296", "2", false}, {"30", "9223372036854775808", false},
        {"30", "1.0", false},       {"\"30\"", "2", false},
    };
    for (const auto& c : values) {
        std::string text =
            std::string(R"({"id": "t", "list_id": "l", "title": "T", "est_minutes": )") + c.est +
            R"(, "status": "done", "sort_order": )" + c.sort + R"(, "updated_at": "u"})";
        EXPECT_EQ(read_text(text).has_value(), c.ok) << text;
    }
    // Removing each required key in turn must fail with an error that names that key in backticks.
    for (const char* key :
         {"id", "list_id", "title", "est_minutes", "status", "sort_order", "updated_at"}) {
        auto v = json::parse_json("{" + std::string(BASE) + "}");
        auto& members = v->as_object();
        std::erase_if(members, [&](const auto& m) { return m.first == key; });
        auto r = read_task(*v);
        ASSERT_FALSE(r) << key;
        EXPECT_NE(r.error().message.find(std::string("missing field `") + key + "`"),
                  std::string::npos);
    }
}

TEST(Tasks, ValueHasAllNineKeysWithNullForNone)
{
    auto t = read_text("{" + std::string(BASE) + "}");
    ASSERT_OK(t);
    EXPECT_FALSE(t->category);
    EXPECT_EQ(
        json::to_compact(task_to_value(*t)),
        R"({"id":"t1","list_id":"l1","title":"Write","est_minutes":30,"category":null,)"
        R"("due_at":null,"status":"open","sort_order":2,"updated_at":"2026-03-01T08:30:00.000Z"})");
    t->due_at = "2026-03-01T17:00:00.000Z";
    EXPECT_EQ(*task_to_value(*t).find("due_at"), json::Value("2026-03-01T17:00:00.000Z"));
    EXPECT_EQ(read_task(task_to_value(*t)), t);
}

TEST(Tasks, DefaultListSortsFirstThenBySortOrder)
{
    TaskList today = default_task_list();
    EXPECT_EQ(today.id, DEFAULT_LIST_ID);
    EXPECT_EQ(today.name, "Today");
    EXPECT_EQ(today.sort_order, 0);
    EXPECT_EQ(read_task_list(task_list_value(today)), today);

    std::vector<TaskList> lists = {{"a", "A", 0, ""},
                                   {"b", "B", -3, ""},
                                   {"c", "C", 0, ""},
                                   {std::string(DEFAULT_LIST_ID), "Today", 9, ""},
                                   {"d", "D", -3, ""}};
    // The sort orders are A 0, B -3, C 0, Today 9 and D -3. The default list comes first despite
    // its 9, then -3 before 0. stable_sort keeps B before D and A before C, so list_order must
    // treat equal keys as unordered.
    std::stable_sort(lists.begin(), lists.end(), list_order);
    std::string order;
    for (const auto& l : lists) order += l.name + " ";
    EXPECT_EQ(order, "Today B D A C ");
    // A list never sorts before itself, as a strict weak ordering requires.
    EXPECT_FALSE(list_order(today, today));
}

TEST(Tasks, OnlyDoneIsClosed)
{
    Task t;
    for (const char* status : {"open", "", "Done", "DONE"}) {
        t.status = status;
        EXPECT_TRUE(is_open(t)) << status;
    }
    t.status = "done";
    EXPECT_FALSE(is_open(t));
}

}  // namespace
}  // namespace tamsel::state
