/*
 * Checks upsert_task against a Data value. A task whose id already exists replaces the first match
 * in place, and a new id is appended. Each write stamps updated_at with the clock and queues one
 * pending change. Renaming the task behind the running focus session carries the new name into
 * that session.
 */
#include "state/task_ops.hpp"

#include "state/data.hpp"
#include "state/focus.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

// Builds an open task in the default list with estimate 25, sort order 0, no category or due date,
// and the stamp "old" that upsert_task must overwrite.
Task task(std::string id, std::string title)
{
    return Task{std::move(id),
                std::string(DEFAULT_LIST_ID),
                std::move(title),
                25,
                std::nullopt,
                std::nullopt,
                "open",
                0,
                "old"};
}

TEST(UpsertTask, ReplacesInPlaceOrAppendsStampsAndQueues)
{
    Data data;
    data.tasks = {task("a", "A"), task("b", "B"), task("a", "duplicate")};
    Task renamed = task("a", "A2");
    // The stamp is the clock's reading when the task is written.
    const Instant before = clock_now();
    upsert_task(data, renamed);
    upsert_task(data, task("c", "C"));
    const Instant after = clock_now();

    ASSERT_EQ(data.tasks.size(), 4u);
    EXPECT_EQ(data.tasks[0].title, "A2");
    // Only the first "a" is replaced, so the later duplicate keeps its title.
    EXPECT_EQ(data.tasks[2].title, "duplicate");
    EXPECT_EQ(data.tasks[3].id, "c");
    const auto stamped = parse_instant(data.tasks[0].updated_at);
    ASSERT_TRUE(stamped);
    EXPECT_GE(*stamped, before);
    EXPECT_LE(*stamped, after);
    ASSERT_EQ(data.pending.size(), 2u);
    EXPECT_EQ(data.pending[0].kind, "task");
    EXPECT_EQ(data.pending[0].id, "a");
    EXPECT_EQ(data.pending[0].data, task_to_value(data.tasks[0]));
    EXPECT_EQ(data.pending[0].updated_at, data.tasks[0].updated_at);
    EXPECT_FALSE(data.pending[0].deleted);
}

TEST(UpsertTask, TheRunningSessionOfTheTaskShowsItsNewName)
{
    Data data;
    data.tasks = {task("a", "A"), task("b", "B")};
    data.focus = new_focus_run(clock_now(), "focus", "a", "A", std::nullopt, 25, std::nullopt, {});
    Task other = task("b", "B2");
    upsert_task(data, other);
    // Updating a different task leaves the session's title as it was.
    EXPECT_EQ(data.focus->task_title, "A");

    Task t = task("a", "A2");
    t.category = "code";
    upsert_task(data, t);
    EXPECT_EQ(data.focus->task_title, "A2");
    EXPECT_EQ(data.focus->category, "code");
}

}  // namespace
}  // namespace tamsel::state
