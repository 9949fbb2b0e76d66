// The focus and break commands through the dispatcher: their checks and the order
// in which they apply the record rules of a run. The rules themselves are pinned
// by the state module's own tests.

#include "commands/focus_commands.hpp"

#include <chrono>

#include "command_fixture.hpp"
#include "state/focus.hpp"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using state::Instant;

// Turns a stored RFC 3339 stamp back into an Instant, so that ends can be compared with clock
// readings; every call here passes a stamp read from the stored data.
Instant instant(const std::string& text)
{
    return *state::parse_instant(text);
}

// Every test starts with two open tasks, a and b, so a test can switch to another task without
// adding one first.
class FocusCommands : public CommandFixture {
protected:
    FocusCommands()
    {
        edit([](state::Data& d) {
            d.tasks = {make_task("a", "open", 0), make_task("b", "open", 1)};
        });
    }

    // The running session, or a default FocusRun when none runs, so that fields can be read after
    // a run has ended without touching an empty optional.
    state::FocusRun run() { return data().focus.value_or(state::FocusRun{}); }
    // Finds the lock with the given id; an empty id gives nullptr, so one call answers whether a
    // run holds a lock.
    const state::Lock* lock(const state::Data& d, const std::optional<std::string>& id)
    {
        for (const auto& l : d.locks)
            if (id && l.id == *id) return &l;
        return nullptr;
    }
    // Counts the queued changes of one kind; each comparison adds 1 or 0.
    size_t pending_of(std::string_view kind)
    {
        size_t n = 0;
        for (const auto& c : data().pending) n += c.kind == kind;
        return n;
    }
};

TEST_F(FocusCommands, StartingWithAndWithoutBlockingAndOverARunningSession)
{
    json::Value snapshot =
        ok("start_focus", R"({"task_id": "a", "minutes": 25, "block_distractions": false})");
    state::Data first = data();
    ASSERT_TRUE(first.focus);
    EXPECT_EQ(first.focus->task_id, "a");
    // 25 minutes become 1500 seconds.
    EXPECT_EQ(first.focus->total_sec, 1500);
    EXPECT_EQ(first.focus->lock_id, std::nullopt);
    EXPECT_TRUE(first.locks.empty());
    EXPECT_TRUE(first.pending.empty());  // the run itself is not synced
    ASSERT_NE(find(snapshot, {"focus", "session_id"}), nullptr);
    EXPECT_EQ(find(snapshot, {"focus", "session_id"})->as_string(), first.focus->session_id);

    // A second start ends the first as not done, in the same transaction.
    ok("start_focus", R"({"task_id": "b", "minutes": 30, "block_distractions": true})");
    // The first run moves to the history as not done, and no recap is left, because a start
    // replaces the run instead of stopping it.
    state::Data second = data();
    ASSERT_EQ(second.focus_history.size(), 1u);
    EXPECT_EQ(second.focus_history[0].id, first.focus->session_id);
    EXPECT_FALSE(second.focus_history[0].done);
    EXPECT_EQ(second.last_session, std::nullopt);
    EXPECT_EQ(second.focus->task_id, "b");
    // Blocking gives a lock of kind focus whose start and end are exactly the run's own.
    const state::Lock* blocking = lock(second, second.focus->lock_id);
    ASSERT_NE(blocking, nullptr);
    EXPECT_EQ(blocking->kind, "focus");
    EXPECT_EQ(blocking->starts_at, second.focus->started_at);
    EXPECT_EQ(blocking->ends_at, second.focus->ends_at);
    // The first start queued nothing, so the one lock and the one focus_session here both come
    // from the second start.
    EXPECT_EQ(pending_of("lock"), 1u);
    EXPECT_EQ(pending_of("focus_session"), 1u);
    // Each of the two successful starts counts as one state change.
    EXPECT_EQ(state_changes(), 2u);
}

TEST_F(FocusCommands, RefusalsLeaveTheRunningSessionAlone)
{
    // A running blocking session is there first, so that each refusal below could have changed it.
    ok("start_focus", R"({"task_id": "a", "minutes": 25, "block_distractions": true})");
    // The bounds are inclusive: 5 and 240 minutes are accepted for a task and 1 to 30 for a break.
    // A value of -1 fails as an argument, before the command's own range check runs.
    expect_refused({
        // The task is looked up before the minutes are checked.
        {"start_focus", R"({"task_id": "nope", "minutes": 241, "block_distractions": true})",
         "invalid: That task doesn't exist."},
        {"start_focus", R"({"task_id": "b", "minutes": 241, "block_distractions": true})",
         "invalid: A task lasts 5 to 240 minutes."},
        {"start_focus", R"({"task_id": "b", "minutes": 4, "block_distractions": false})",
         "invalid: A task lasts 5 to 240 minutes."},
        {"start_break", R"({"minutes": 0})", "invalid: A short break lasts up to 30 minutes."},
        {"start_break", R"({"minutes": 31})", "invalid: A short break lasts up to 30 minutes."},
        // Added minutes are checked before the task.
        {"add_focus_time", R"({"task_id": "nope", "minutes": 4})",
         "invalid: Add 5 to 240 minutes."},
        {"add_focus_time", R"({"task_id": "a", "minutes": 241})", "invalid: Add 5 to 240 minutes."},
        {"add_focus_time", R"({"task_id": "nope", "minutes": 30})",
         "invalid: That task doesn't exist."},
        {"start_focus", R"({"task_id": "b", "minutes": 25})",
         "invalid args `block_distractions` for command `start_focus`: command start_focus "
         "missing required key block_distractions"},
        {"stop_focus", R"({"done": 1})",
         "invalid args `done` for command `stop_focus`: invalid type: integer `1`, expected a "
         "boolean"},
        {"start_break", R"({"minutes": -1})",
         "invalid args `minutes` for command `start_break`: invalid value: integer `-1`, "
         "expected u32"},
    });
}

TEST_F(FocusCommands, PauseAndResumeMoveTheEndAndTheLockTogether)
{
    ok("start_focus", R"({"task_id": "a", "minutes": 25, "block_distractions": true})");
    // Ten minutes into the session.
    edit([](state::Data& d) { d.focus->ends_at = state::to_rfc3339(state::clock_now() + 15min); });
    // Pausing stores the whole seconds left until ends_at. With the end 15 minutes ahead that is
    // 900, or 899 if time passes before the read.
    ok("pause_focus");
    state::Data paused = data();
    ASSERT_TRUE(paused.focus->paused_remaining);
    EXPECT_GE(*paused.focus->paused_remaining, 899);
    EXPECT_LE(*paused.focus->paused_remaining, 900);
    // Pausing again changes nothing, not even a stamp.
    ok("pause_focus");
    EXPECT_EQ(data(), paused);

    // Thirty minutes later the lock has run out; resuming carries it on with the session.
    edit([](state::Data& d) {
        // Sets the remaining time directly and puts the lock's end in the past, so resuming has to
        // extend an expired lock.
        d.focus->paused_remaining = 900;
        d.locks.edit()[0].ends_at = state::to_rfc3339(state::clock_now() - 15min);
    });
    // The clock readings on both sides of the resume bound the new end to between before + 900 s
    // and after + 900 s.
    Instant before = state::clock_now();
    ok("resume_focus");
    Instant after = state::clock_now();
    state::FocusRun resumed = run();
    EXPECT_EQ(resumed.paused_remaining, std::nullopt);
    Instant ends = instant(resumed.ends_at);
    EXPECT_GE(ends, before + 900s);
    EXPECT_LE(ends, after + 900s);
    // The lock takes the session's new end exactly.
    EXPECT_EQ(data().locks[0].ends_at, resumed.ends_at);

    // Nothing to act on: both succeed and change nothing.
    ok("stop_focus", R"({"done": false})");
    // After the stop nothing runs. Pausing and resuming then both succeed without changing
    // anything.
    state::Data idle = data();
    ok("pause_focus");
    ok("resume_focus");
    EXPECT_EQ(data(), idle);
}

TEST_F(FocusCommands, StoppingDoneMarksTheTaskDone)
{
    // Each case holds the done argument as JSON text, the task status it should leave and the
    // outcome of the recap.
    struct Case {
        const char* done;
        const char* status;
        const char* outcome;
    } cases[] = {{"false", "open", "notdone"}, {"true", "done", "done"}};
    for (const auto& c : cases) {
        // Each pass starts a new session on task a; the second pass starts after the first run has
        // already been stopped.
        ok("start_focus", R"({"task_id": "a", "minutes": 25, "block_distractions": false})");
        ok("stop_focus", std::string(R"({"done": )") + c.done + "}");
        state::Data after = data();
        EXPECT_EQ(after.focus, std::nullopt);
        EXPECT_EQ(after.tasks[0].status, c.status) << c.done;
        ASSERT_TRUE(after.last_session);
        EXPECT_EQ(after.last_session->outcome, c.outcome);
        // back() is the session that was just stopped.
        EXPECT_EQ(after.focus_history.back().done, std::string(c.done) == "true");
    }
    // Only the stop with done true queues a task change; the other one leaves task a's status
    // alone.
    EXPECT_EQ(pending_of("task"), 1u);
}

TEST_F(FocusCommands, ABreakKeepsTheRecapUntilItEnds)
{
    ok("start_focus", R"({"task_id": "a", "minutes": 25, "block_distractions": false})");
    // A break started over a focus session ends that session as not done. The recap goes into the
    // break's after field rather than into last_session.
    ok("start_break", R"({"minutes": 5})");
    state::Data on_break = data();
    ASSERT_EQ(on_break.focus_history.size(), 1u);
    EXPECT_FALSE(on_break.focus_history[0].done);
    ASSERT_TRUE(on_break.focus);
    EXPECT_EQ(on_break.focus->kind, "break");
    // 5 minutes become 300 seconds.
    EXPECT_EQ(on_break.focus->total_sec, 300);
    EXPECT_EQ(on_break.focus->task_id, std::nullopt);
    ASSERT_TRUE(on_break.focus->after);
    EXPECT_EQ(on_break.focus->after->task_id, "a");
    EXPECT_EQ(on_break.focus->after->outcome, "notdone");
    EXPECT_EQ(on_break.last_session, std::nullopt);

    // Stopping a break builds the recap from what the break kept. It takes the break's kind and
    // session id but finishes no task, even with done true.
    ok("stop_focus", R"({"done": true})");
    state::Data back = data();
    ASSERT_TRUE(back.last_session);
    EXPECT_EQ(back.last_session->task_id, "a");
    EXPECT_EQ(back.last_session->kind, "break");
    EXPECT_EQ(back.last_session->session_id, on_break.focus->session_id);
    EXPECT_EQ(back.tasks[0].status, "open");  // ending a break finishes no task

    // A break over a break replaces it; the recap it kept is gone.
    ok("start_break", R"({"minutes": 5})");
    // The second break replaces the first and drops its after field: 10 minutes become 600
    // seconds.
    ok("start_break", R"({"minutes": 10})");
    EXPECT_EQ(run().total_sec, 600);
    EXPECT_EQ(run().after, std::nullopt);
    // With no recap kept, the recap of the stopped break names no task and has 0 focused seconds.
    ok("stop_focus", R"({"done": false})");
    ASSERT_TRUE(data().last_session);
    EXPECT_EQ(data().last_session->task_id, std::nullopt);
    EXPECT_EQ(data().last_session->focused_sec, 0);
}

TEST_F(FocusCommands, AddedTimeLengthensTheSessionOfThatTask)
{
    ok("start_focus", R"({"task_id": "a", "minutes": 25, "block_distractions": true})");
    state::FocusRun started = run();
    // More time on the running task keeps its session id and adds to the total: 1500 + 1800 = 3300
    // seconds.
    ok("add_focus_time", R"({"task_id": "a", "minutes": 30})");
    state::FocusRun longer = run();
    EXPECT_EQ(longer.session_id, started.session_id);
    EXPECT_EQ(longer.total_sec, 1500 + 1800);
    // Whole seconds left, so the new end may lose the fraction of a second.
    Instant ends = instant(longer.ends_at);
    EXPECT_LE(ends, instant(started.ends_at) + 30min);
    EXPECT_GE(ends, instant(started.ends_at) + 30min - 1s);
    // The lock follows the new end to within the same second.
    Instant lock_ends = instant(data().locks[0].ends_at);
    EXPECT_LE(lock_ends, ends);
    EXPECT_GE(lock_ends, ends - 1s);

    ok("pause_focus");
    int64_t left = *run().paused_remaining;
    // While paused, added time goes into paused_remaining (+300 s) and ends_at does not move.
    ok("add_focus_time", R"({"task_id": "a", "minutes": 5})");
    EXPECT_EQ(*run().paused_remaining, left + 300);
    EXPECT_EQ(run().ends_at, longer.ends_at);

    // Time for another task starts a session on it.
    ok("add_focus_time", R"({"task_id": "b", "minutes": 10})");
    // The new session on b counts only its own 10 minutes, 600 seconds.
    EXPECT_EQ(run().task_id, "b");
    EXPECT_EQ(run().total_sec, 600);
    // The session on a went into the history when b started, so the history holds one entry.
    EXPECT_EQ(data().focus_history.size(), 1u);
}

TEST_F(FocusCommands, AddedTimeReopensADoneTaskWhenThereIsRoom)
{
    // Adds seven open tasks, o0 to o6, then marks a and b done. The list now holds exactly 7 open
    // tasks, and the recap names a.
    edit([](state::Data& d) {
        for (int i = 0; i < 7; ++i)
            d.tasks.push_back(make_task("o" + std::to_string(i), "open", i + 2));
        d.tasks.edit()[0].status = "done";
        d.tasks.edit()[1].status = "done";
        d.last_session = state::LastSession{
            "s1", "focus", "a", "Task 0", "done", 1500, "2026-01-01T00:25:00.000Z", true};
    });
    // Reopening a would make an eighth open task, so adding time to a is refused.
    expect_refused({{"add_focus_time", R"({"task_id": "a", "minutes": 30})",
                     "list_full: Today has 7 open tasks. Finish or delete one first."}});

    // Finishing o0 frees the place that the reopened task takes.
    ok("set_task_done", R"({"id": "o0", "done": true})");
    json::Value snapshot = ok("add_focus_time", R"({"task_id": "a", "minutes": 30})");
    state::Data after = data();
    EXPECT_EQ(after.tasks[0].status, "open");
    EXPECT_EQ(pending_of("task"), 2u);  // o0 done, a reopened
    ASSERT_TRUE(after.focus);
    EXPECT_EQ(after.focus->task_id, "a");
    // A new session on a holds only the added 30 minutes, 1800 seconds.
    EXPECT_EQ(after.focus->total_sec, 1800);
    // The last session blocked, so this one does.
    ASSERT_NE(lock(after, after.focus->lock_id), nullptr);
    // Starting the session clears the recap, both in the state and in the returned snapshot.
    EXPECT_EQ(after.last_session, std::nullopt);
    EXPECT_EQ(find(snapshot, {"last_session"})->kind(), json::Value::Kind::Null);
}

TEST_F(FocusCommands, DismissingTheRecapClearsOnlyIt)
{
    ok("start_focus", R"({"task_id": "a", "minutes": 25, "block_distractions": false})");
    ok("stop_focus", R"({"done": false})");
    state::Data before = data();
    ASSERT_TRUE(before.last_session);
    json::Value snapshot = ok("dismiss_recap");
    // The expected state is the old one with only the recap removed; comparing the whole Data
    // shows that nothing else moved.
    before.last_session.reset();
    EXPECT_EQ(data(), before);
    EXPECT_EQ(find(snapshot, {"last_session"})->kind(), json::Value::Kind::Null);
}

}  // namespace
}  // namespace tamsel::testing
