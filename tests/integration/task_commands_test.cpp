// The task commands through the dispatcher: the list's limits and their texts,
// what each change stores and queues, and that a refused call changes nothing.

#include "commands/task_commands.hpp"

#include <algorithm>
#include <atomic>
#include <thread>

#include "command_fixture.hpp"
#include "state/store.hpp"

namespace tamsel::testing {
namespace {

// Returns a pointer into the given Data, or nullptr for an unknown id; the pointer lives only as
// long as that copy.
const state::Task* task_of(const state::Data& data, std::string_view id)
{
    for (const auto& t : data.tasks)
        if (t.id == id) return &t;
    return nullptr;
}

// Copies every pending change with that id, whatever its kind, so a test can count what one task
// has queued.
std::vector<state::Change> pending_of(const state::Data& data, std::string_view id)
{
    std::vector<state::Change> found;
    for (const auto& c : data.pending)
        if (c.id == id) found.push_back(c);
    return found;
}

class TaskCommands : public CommandFixture {
protected:
    // Seven open tasks o0..o6 and one done task d.
    void fill_list()
    {
        // Sort orders run 0 to 7. The done task d does not count toward the limit of 7 open tasks.
        edit([](state::Data& d) {
            for (int i = 0; i < 7; ++i)
                d.tasks.push_back(make_task("o" + std::to_string(i), "open", i));
            d.tasks.push_back(make_task("d", "done", 7));
        });
    }
};

TEST_F(TaskCommands, AddTaskStoresQueuesSavesAndEmits)
{
    // The spaces around the title are trimmed before it is stored.
    auto reply = invoke("add_task", R"({"title": "  Write report ", "est_minutes": 25})");
    ASSERT_OK(reply);
    state::Data after = data();
    ASSERT_EQ(after.tasks.size(), 1u);
    const state::Task& added = after.tasks[0];
    EXPECT_EQ(added.title, "Write report");
    EXPECT_EQ(added.est_minutes, 25u);
    // A new task goes into the first list, which is the default list.
    EXPECT_EQ(added.list_id, after.lists.front().id);
    EXPECT_EQ(added.list_id, state::DEFAULT_LIST_ID);
    EXPECT_EQ(added.status, "open");
    EXPECT_EQ(added.sort_order, 0);
    EXPECT_EQ(added.category, std::nullopt);
    EXPECT_EQ(added.due_at, std::nullopt);
    EXPECT_EQ(added.id.size(), 36u);
    EXPECT_TRUE(state::parse_instant(added.updated_at));

    ASSERT_EQ(after.pending.size(), 1u);
    // The queued change carries the task's full value and its own updated_at, and is not marked
    // deleted.
    EXPECT_EQ(after.pending[0], (state::Change{"task", added.id, state::task_to_value(added),
                                               added.updated_at, false}));
    // Loading the directory again gives the same tasks, which shows the command saved.
    EXPECT_EQ(state::load_state(dir_.path()).tasks, after.tasks);
    EXPECT_EQ(events_.events().size(), 1u);
    // The single emitted event carries exactly the reply text as its payload.
    EXPECT_EQ(events_.events()[0].payload, *reply);
    EXPECT_TRUE(sync_wanted());
    json::Value snapshot = parse(*reply);
    ASSERT_NE(find(snapshot, {"tasks"}), nullptr);
    EXPECT_EQ(find(snapshot, {"tasks"})->as_array().size(), 1u);
}

TEST_F(TaskCommands, RefusalsOnAFullListNameTheFirstBrokenRule)
{
    fill_list();
    expect_refused({
        // The title is checked first, then the list, then the minutes.
        {"add_task", R"({"title": " \t ", "est_minutes": 25})", "invalid: A task needs a title."},
        {"add_task", R"({"title": "One more", "est_minutes": 25})",
         "list_full: Today has 7 open tasks. Finish or delete one first."},
        {"add_task", R"({"title": "One more", "est_minutes": 500})",
         "list_full: Today has 7 open tasks. Finish or delete one first."},
        // Reopening would make an eighth open task.
        {"set_task_done", R"({"id": "d", "done": false})",
         "list_full: Today has 7 open tasks. Finish or delete one first."},
        // The task is looked up before anything else is checked.
        {"rename_task", R"({"id": "nope", "title": ""})", "invalid: That task doesn't exist."},
        {"rename_task", R"({"id": "o1", "title": "\u3000"})", "invalid: A task needs a title."},
        {"set_task_minutes", R"({"id": "nope", "est_minutes": 4})",
         "invalid: That task doesn't exist."},
        {"set_task_minutes", R"({"id": "o1", "est_minutes": 4})",
         "invalid: A task lasts 5 to 240 minutes."},
        {"set_task_minutes", R"({"id": "o1", "est_minutes": 241})",
         "invalid: A task lasts 5 to 240 minutes."},
        {"set_task_done", R"({"id": "nope", "done": true})", "invalid: That task doesn't exist."},
        // Arguments are read before anything else, in the bridge's words.
        {"add_task", R"({"title": "x"})",
         "invalid args `est_minutes` for command `add_task`: command add_task missing required "
         "key est_minutes"},
        {"rename_task", R"({"id": "o1", "title": 5})",
         "invalid args `title` for command `rename_task`: invalid type: integer `5`, expected a "
         "string"},
        {"set_task_done", R"({"id": "o1", "done": "yes"})",
         "invalid args `done` for command `set_task_done`: invalid type: string \"yes\", "
         "expected a boolean"},
        {"delete_task", R"({})",
         "invalid args `id` for command `delete_task`: command delete_task missing required key "
         "id"},
    });
}

TEST_F(TaskCommands, MinutesAreCheckedWhenThereIsRoom)
{
    // On an empty list the minute bounds apply on their own: 4 and 241 are refused, and 5 and 240
    // are accepted.
    expect_refused({
        {"add_task", R"({"title": "x", "est_minutes": 4})",
         "invalid: A task lasts 5 to 240 minutes."},
        {"add_task", R"({"title": "x", "est_minutes": 241})",
         "invalid: A task lasts 5 to 240 minutes."},
    });
    ok("add_task", R"({"title": "x", "est_minutes": 5})");
    ok("add_task", R"({"title": "y", "est_minutes": 240})");
    EXPECT_EQ(data().tasks.size(), 2u);
}

TEST_F(TaskCommands, TitlesKeepTheirFirst200Characters)
{
    std::string long_title;
    // 250 characters of two bytes each make 500 bytes. Keeping 200 characters leaves 400 bytes, so
    // the cut is by character rather than by byte.
    for (int i = 0; i < 250; ++i) long_title += "\u00e9";  // two bytes each
    ok("add_task", R"({"title": ")" + long_title + R"(", "est_minutes": 30})");
    // The rename pads the title with spaces, which are trimmed before the cut.
    ok("rename_task",
       R"({"id": ")" + data().tasks[0].id + R"(", "title": " )" + long_title + R"( "})");
    EXPECT_EQ(data().tasks[0].title, long_title.substr(0, 400));
}

TEST_F(TaskCommands, NewTasksGoAfterTheLargestSortOrder)
{
    edit([](state::Data& d) { d.tasks = {make_task("a", "done", 5), make_task("b", "open", 0)}; });
    ok("add_task", R"({"title": "x", "est_minutes": 30})");
    // The largest sort order counts done tasks too: 5 + 1 = 6.
    EXPECT_EQ(data().tasks.back().sort_order, 6);
}

TEST_F(TaskCommands, DoneAndUndoneStampAndQueueOnlyRealChanges)
{
    fill_list();
    ok("set_task_done", R"({"id": "o3", "done": true})");
    state::Data after = data();
    const state::Task* done = task_of(after, "o3");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->status, "done");
    // Marking the task done restamps updated_at.
    EXPECT_NE(done->updated_at, "2026-01-01T00:00:00.000Z");
    ASSERT_EQ(pending_of(after, "o3").size(), 1u);
    EXPECT_EQ(pending_of(after, "o3")[0].data, state::task_to_value(*done));

    // Already done: nothing changes, but the frame still saves and emits.
    std::filesystem::remove(dir_.path() / "state.json");
    // state.json was removed just before, so saved() can show that even this call, which changes
    // nothing, wrote the file.
    ok("set_task_done", R"({"id": "o3", "done": true})");
    EXPECT_EQ(data(), after);
    EXPECT_TRUE(saved());
    // One state change per call, the call that changed nothing included.
    EXPECT_EQ(state_changes(), 2u);

    // The freed place takes a reopened task, and then the list is full again.
    ok("set_task_done", R"({"id": "d", "done": false})");
    EXPECT_EQ(task_of(data(), "d")->status, "open");
    ASSERT_EQ(pending_of(data(), "d").size(), 1u);
    // After d reopens the list holds 7 open tasks again, so another add fails.
    EXPECT_FALSE(invoke("add_task", R"({"title": "x", "est_minutes": 30})"));
}

TEST_F(TaskCommands, RenameAndMinutesGoThroughUpsertInPlace)
{
    edit([](state::Data& d) { d.tasks = {make_task("a", "open", 0), make_task("b", "open", 1)}; });
    ok("rename_task", R"({"id": "a", "title": "Plan the week"})");
    ok("set_task_minutes", R"({"id": "a", "est_minutes": 90})");
    state::Data after = data();
    ASSERT_EQ(after.tasks.size(), 2u);
    EXPECT_EQ(after.tasks[0].id, "a");  // keeps its place
    EXPECT_EQ(after.tasks[0].title, "Plan the week");
    EXPECT_EQ(after.tasks[0].est_minutes, 90u);
    // One pending change per task: the newest form.
    ASSERT_EQ(pending_of(after, "a").size(), 1u);
    // The rename and the minutes change merge into one pending change that holds the task's latest
    // value.
    EXPECT_EQ(pending_of(after, "a")[0].data, state::task_to_value(after.tasks[0]));
}

TEST_F(TaskCommands, DeleteQueuesTheLastFormOnce)
{
    edit([](state::Data& d) {
        d.tasks = {make_task("a", "open", 0), make_task("b", "open", 1), make_task("c", "open", 2)};
    });
    ok("rename_task", R"({"id": "b", "title": "Soon gone"})");
    // The renamed form of b, which the delete has to queue.
    state::Task last = *task_of(data(), "b");

    ok("delete_task", R"({"id": "b"})");
    state::Data after = data();
    ASSERT_EQ(after.tasks.size(), 2u);
    EXPECT_EQ(after.tasks[0].id, "a");
    EXPECT_EQ(after.tasks[1].id, "c");
    auto queued = pending_of(after, "b");
    ASSERT_EQ(queued.size(), 1u);  // replaces the rename still waiting
    EXPECT_EQ(queued[0].kind, "task");
    EXPECT_TRUE(queued[0].deleted);
    EXPECT_EQ(queued[0].data, state::task_to_value(last));
    EXPECT_TRUE(state::parse_instant(queued[0].updated_at));

    // An unknown id succeeds and queues nothing.
    ok("delete_task", R"({"id": "b"})");
    // The second delete of b leaves both the queue and the tasks exactly as they were.
    EXPECT_EQ(data().pending, after.pending);
    EXPECT_EQ(data().tasks, after.tasks);
}

TEST_F(TaskCommands, ConcurrentAddsNeverPassSevenOpenTasks)
{
    std::atomic<int> added{0};
    std::atomic<int> full{0};
    std::vector<std::thread> pages;
    // Twelve threads add at once. Exactly 7 can succeed only if each add checks the count and
    // inserts with no other add in between; the other 5 get list_full.
    for (int i = 0; i < 12; ++i)
        pages.emplace_back([&, i] {
            auto reply = invoke("add_task",
                                R"({"title": "T)" + std::to_string(i) + R"(", "est_minutes": 30})");
            if (reply)
                ++added;
            else if (reply.error().code == "list_full")
                ++full;
        });
    for (auto& t : pages) t.join();
    EXPECT_EQ(added.load(), 7);
    EXPECT_EQ(full.load(), 5);
    state::Data after = data();
    EXPECT_EQ(after.tasks.size(), 7u);
    EXPECT_EQ(after.pending.size(), 7u);
    std::vector<int64_t> orders;
    for (const auto& t : after.tasks) orders.push_back(t.sort_order);
    // Sort orders 0 to 6, with no gap and no repeat, show that each add read the largest order
    // left by the add before it.
    EXPECT_EQ(orders, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(TaskCommands, RenamingTheRunningTaskRenamesItsSession)
{
    edit([](state::Data& d) { d.tasks = {make_task("a", "open", 0)}; });
    ok("start_focus", R"({"task_id": "a", "minutes": 25, "block_distractions": false})");
    // The reply's snapshot already shows the new title on the running session.
    json::Value snapshot = ok("rename_task", R"({"id": "a", "title": "Renamed"})");
    const json::Value* title = find(snapshot, {"focus", "task_title"});
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->as_string(), "Renamed");
    EXPECT_EQ(data().focus->task_title, "Renamed");
}

}  // namespace
}  // namespace tamsel::testing
