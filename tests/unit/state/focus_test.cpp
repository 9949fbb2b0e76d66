/*
 * Exercises the calls that start, pause, resume, lengthen, break and end focus runs on a Data
 * record, together with the lock helpers they use. Each call changes data.focus and may append to
 * focus_history, set last_session, create or lengthen a lock, and queue pending changes. The tests
 * check all of these after each sequence of calls. Times are offsets from one fixed instant in a
 * UTC zone, so expected stamps can be written out literally. The last tests feed extreme stored
 * values and require every written instant to stay parseable.
 */
#include "state/focus.hpp"

#include <limits>

#include "state/data.hpp"
#include "state/lock_ops.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Dereferences the parse result unchecked, so it only accepts text that parse_instant can read.
Instant at(const char* text)
{
    return *parse_instant(text);
}

const Instant T0 = at("2026-03-02T10:00:00.000Z");

// Builds an open 25-minute task in the default list, with no category unless one is given.
Task make_task(std::string id, std::string title, std::optional<std::string> category = {})
{
    return Task{std::move(id),
                std::string(DEFAULT_LIST_ID),
                std::move(title),
                25,
                std::move(category),
                std::nullopt,
                "open",
                0,
                "2026-03-01T00:00:00.000Z"};
}

class FocusTest : public ::testing::Test {
protected:
    // t1 has the category writing and t2 has none, so tests can tell a category's apps from the
    // general apps.
    FocusTest()
    {
        data.tasks = {make_task("t1", "Write report", "writing"), make_task("t2", "Email")};
        data.settings.task_apps = {{"writing", {"Pages", "Notes"}}, {"general", {"Mail"}}};
    }

    const Lock* lock(const std::string& id) const
    {
        for (const auto& l : data.locks)
            if (l.id == id) return &l;
        return nullptr;
    }
    // Counts queued changes of one kind, so tests can check what a call queued without depending
    // on queue order.
    size_t pending_of(std::string_view kind) const
    {
        size_t n = 0;
        for (const auto& c : data.pending) n += c.kind == kind;
        return n;
    }

    // Pins the local time zone to UTC for the fixture's lifetime.
    testing::ScopedTimeZone zone{"UTC"};
    Data data;
};

TEST_F(FocusTest, StartingCopiesTheTaskAndTheAppsOfItsCategory)
{
    // Passing false means no lock: the run gets no lock_id and no lock is created. 25 minutes
    // gives total_sec 1500 and an end 25 minutes after the start.
    begin_focus(data, T0, data.tasks[0], 25, false);
    ASSERT_TRUE(data.focus);
    const FocusRun& run = *data.focus;
    EXPECT_EQ(run.kind, "focus");
    EXPECT_EQ(run.task_id, "t1");
    EXPECT_EQ(run.task_title, "Write report");
    EXPECT_EQ(run.category, "writing");
    EXPECT_EQ(run.total_sec, 1500);
    EXPECT_EQ(run.started_at, "2026-03-02T10:00:00.000Z");
    EXPECT_EQ(run.ends_at, "2026-03-02T10:25:00.000Z");
    EXPECT_EQ(run.on_task_apps, (std::vector<std::string>{"Pages", "Notes"}));
    EXPECT_FALSE(run.lock_id);
    EXPECT_TRUE(data.locks.empty());

    // Without a category the "general" apps apply.
    begin_focus(data, T0, data.tasks[1], 25, false);
    EXPECT_EQ(data.focus->on_task_apps, std::vector<std::string>{"Mail"});
}

TEST_F(FocusTest, StartingWhileAnotherRunsRecordsTheOldOneAsNotDone)
{
    begin_focus(data, T0, data.tasks[0], 25, false);
    std::string first = data.focus->session_id;
    // The second start, five minutes in, first closes the running session.
    begin_focus(data, T0 + minutes(5), data.tasks[1], 25, false);

    ASSERT_EQ(data.focus_history.size(), 1u);
    const auto& record = data.focus_history[0];
    EXPECT_EQ(record.id, first);
    EXPECT_FALSE(record.done);
    // focus_minutes counts the five minutes actually run. planned_end_at keeps the original end,
    // and ended_at is the second start.
    EXPECT_EQ(record.focus_minutes, 5u);
    EXPECT_EQ(record.planned_end_at, "2026-03-02T10:25:00.000Z");
    EXPECT_EQ(record.ended_at, "2026-03-02T10:05:00.000Z");
    // An interrupted session does not become the recap, so last_session stays empty.
    EXPECT_FALSE(data.last_session);
    EXPECT_EQ(data.focus->task_id, "t2");
    // Exactly one focus_session change is queued, keyed by the old session id and holding the same
    // value as the history record.
    ASSERT_EQ(pending_of("focus_session"), 1u);
    EXPECT_EQ(data.pending.back().id, first);
    EXPECT_EQ(data.pending.back().data, focus_session_record_to_value(record));
}

TEST_F(FocusTest, SessionsInARowShareOneFocusLockThatNeverShrinks)
{
    struct Case {
        uint32_t second_minutes;
        const char* lock_end;
    } cases[] = {
        {50, "2026-03-02T11:00:00.000Z"},  // lengthened to the second session's end
        {10, "2026-03-02T10:25:00.000Z"},  // a shorter session leaves it alone
    };
    for (const auto& c : cases) {
        // Reset for each case so the lock count starts from zero.
        data = Data{};
        data.tasks = {make_task("t1", "A"), make_task("t2", "B")};
        begin_focus(data, T0, data.tasks[0], 25, true);
        ASSERT_EQ(data.locks.size(), 1u);
        std::string id = *data.focus->lock_id;
        // The second session starts ten minutes in, so it ends 10 plus 50 or 10 plus 10 minutes
        // after T0, against the lock's 25.
        begin_focus(data, T0 + minutes(10), data.tasks[1], c.second_minutes, true);
        ASSERT_EQ(data.locks.size(), 1u) << c.second_minutes;
        EXPECT_EQ(data.focus->lock_id, id);
        EXPECT_EQ(data.locks[0].kind, "focus");
        EXPECT_EQ(data.locks[0].ends_at, c.lock_end) << c.second_minutes;
        // The stopped first session left its lock running.
        EXPECT_EQ(data.last_session, std::nullopt);
        EXPECT_EQ(pending_of("lock"), 1u);
    }
}

TEST_F(FocusTest, ALockEndedEarlyIsNotReusedForTheNextSession)
{
    begin_focus(data, T0, data.tasks[0], 25, true);
    // Marks the lock as broken before the next start. edit() gives writable access to the list.
    data.locks.edit()[0].broken_at = "2026-03-02T10:01:00.000Z";
    // A broken lock no longer counts as active, even before its end time.
    EXPECT_FALSE(active_lock_of_kind(data, "focus", T0 + minutes(2)));
    begin_focus(data, T0 + minutes(2), data.tasks[1], 25, true);
    // A second lock is created, and the new run points at it.
    EXPECT_EQ(data.locks.size(), 2u);
    EXPECT_EQ(data.focus->lock_id, data.locks[1].id);
}

TEST_F(FocusTest, ActiveLockOfKindTakesTheLatestEndAmongLocksInForce)
{
    // Appends a lock with no broken_at, taking the start and end strings as given, unreadable ones
    // included.
    auto add = [&](std::string id, std::string kind, const char* starts, const char* ends) {
        data.locks.push_back(Lock{std::move(id), std::move(kind), starts, ends, std::nullopt, ""});
    };
    add("early", "focus", "2026-03-02T09:00:00.000Z", "2026-03-02T10:30:00.000Z");
    add("late", "focus", "2026-03-02T09:30:00.000Z", "2026-03-02T11:00:00.000Z");
    add("tie", "focus", "2026-03-02T09:45:00.000Z", "2026-03-02T11:00:00.000Z");
    add("quick", "quick", "2026-03-02T09:00:00.000Z", "2026-03-02T12:00:00.000Z");
    add("future", "focus", "2026-03-02T10:30:00.000Z", "2026-03-02T13:00:00.000Z");
    add("bad", "focus", "yesterday", "2026-03-02T14:00:00.000Z");
    // At T0, early, late and tie are in force. late and tie share the latest end, and tie, the
    // later of the two in the list, is expected. quick is another kind, future has not started
    // yet, and bad's start cannot be read.
    EXPECT_EQ(active_lock_of_kind(data, "focus", T0)->id, "tie");
    EXPECT_EQ(active_lock_of_kind(data, "quick", T0)->id, "quick");
    // Starts count, ends do not.
    EXPECT_EQ(active_lock_of_kind(data, "focus", at("2026-03-02T10:30:00.000Z"))->id, "future");
    // At this instant bad's end has been reached and its start cannot be read, so no focus lock is
    // active.
    EXPECT_FALSE(active_lock_of_kind(data, "focus", at("2026-03-02T14:00:00.000Z")));
}

TEST_F(FocusTest, ExtendLockMovesOnlyEarlierOrUnreadableEnds)
{
    data.locks = {Lock{"a", "focus", "2026-03-02T09:00:00.000Z", "2026-03-02T10:30:00.000Z",
                       std::nullopt, "old"},
                  Lock{"b", "quick", "2026-03-02T09:00:00.000Z", "soon", std::nullopt, "old"}};
    const Instant now = at("2026-03-02T09:30:00.000Z");
    // A target earlier than the current end changes nothing: same end, same updated_at and no
    // queued change.
    extend_lock(data, now, "a", at("2026-03-02T10:10:00.000Z"));
    EXPECT_EQ(data.locks[0].ends_at, "2026-03-02T10:30:00.000Z");
    EXPECT_EQ(data.locks[0].updated_at, "old");
    EXPECT_TRUE(data.pending.empty());

    extend_lock(data, now, "a", at("2026-03-02T10:45:00.000Z"));
    // Lock b's end does not parse, so the target replaces it. An unknown id is ignored.
    extend_lock(data, now, "b", at("2026-03-02T10:45:00.000Z"));
    extend_lock(data, now, "missing", at("2026-03-02T10:45:00.000Z"));
    EXPECT_EQ(data.locks[0].ends_at, "2026-03-02T10:45:00.000Z");
    EXPECT_EQ(data.locks[1].ends_at, "2026-03-02T10:45:00.000Z");
    // A moved lock is stamped with now and queued as a lock change carrying its new value.
    EXPECT_EQ(data.locks[0].updated_at, "2026-03-02T09:30:00.000Z");
    ASSERT_EQ(pending_of("lock"), 2u);
    EXPECT_EQ(data.pending[0].data, lock_to_value(data.locks[0]));
}

TEST_F(FocusTest, PauseAndResumeMoveTheEndAndTheLockByThePausedTime)
{
    begin_focus(data, T0, data.tasks[0], 25, true);
    // Ten minutes into 25, paused_remaining holds 15 minutes, which is 900 seconds.
    pause_focus_run(data, T0 + minutes(10));
    EXPECT_EQ(data.focus->paused_remaining, 900);
    // A second pause keeps the first remaining time; a paused run does not count down.
    pause_focus_run(data, T0 + minutes(20));
    EXPECT_EQ(data.focus->paused_remaining, 900);
    EXPECT_EQ(focus_seconds_left(*data.focus, T0 + minutes(90)), 900);
    EXPECT_EQ(data.focus->ends_at, "2026-03-02T10:25:00.000Z");
    EXPECT_EQ(data.locks[0].ends_at, "2026-03-02T10:25:00.000Z");

    // Resuming at 40 minutes with 15 left puts both the run's end and the lock's end 55 minutes
    // after T0.
    resume_focus_run(data, T0 + minutes(40));
    EXPECT_FALSE(data.focus->paused_remaining);
    EXPECT_EQ(data.focus->ends_at, "2026-03-02T10:55:00.000Z");
    EXPECT_EQ(data.locks[0].ends_at, "2026-03-02T10:55:00.000Z");
}

TEST_F(FocusTest, AddingTimeLengthensRunningAndPausedRuns)
{
    begin_focus(data, T0, data.tasks[0], 25, true);
    // Adding 30 minutes five minutes in raises total_sec from 1500 to 3300 and moves the end from
    // 25 to 55 minutes after T0.
    add_focus_run_time(data, T0 + minutes(5), 30);
    EXPECT_EQ(data.focus->total_sec, 1500 + 1800);
    EXPECT_EQ(data.focus->ends_at, "2026-03-02T10:55:00.000Z");
    EXPECT_EQ(data.locks[0].ends_at, "2026-03-02T10:55:00.000Z");

    pause_focus_run(data, T0 + minutes(15));
    // Paused at 15 minutes with 40 left, adding 5 gives 45 minutes remaining. The run's end waits
    // for resume, but the lock moves to 20 plus 45, so 65 minutes after T0.
    add_focus_run_time(data, T0 + minutes(20), 5);
    EXPECT_EQ(data.focus->paused_remaining, 2400 + 300);
    EXPECT_EQ(data.focus->ends_at, "2026-03-02T10:55:00.000Z");
    EXPECT_EQ(data.locks[0].ends_at, "2026-03-02T11:05:00.000Z");
}

TEST_F(FocusTest, FocusedTimeOfAStoppedSession)
{
    struct Case {
        seconds after;
        const char* outcome;
        int64_t focused_sec;
        uint32_t focus_minutes;
    } cases[] = {
        {seconds(59), "notdone", 59, 0},
        {seconds(130), "done", 130, 2},
        {minutes(40), "timeup", 1500, 25},  // never more than planned
    };
    for (const auto& c : cases) {
        // Clears the run from the previous case so begin_focus has nothing to close into history.
        data.focus.reset();
        begin_focus(data, T0, data.tasks[1], 25, true);
        // focused_sec is the elapsed time capped at the planned 1500 seconds, and focus_minutes is
        // its whole minutes: 59 gives 0, 130 gives 2, and 40 minutes is capped to 25.
        end_focus(data, T0 + c.after, c.outcome);
        ASSERT_TRUE(data.last_session);
        EXPECT_EQ(data.last_session->focused_sec, c.focused_sec) << c.outcome;
        EXPECT_EQ(data.last_session->outcome, c.outcome);
        EXPECT_EQ(data.last_session->kind, "focus");
        // blocked is set because the run held a lock.
        EXPECT_TRUE(data.last_session->blocked);
        EXPECT_EQ(data.focus_history.back().focus_minutes, c.focus_minutes) << c.outcome;
        EXPECT_EQ(data.focus_history.back().done, std::string_view(c.outcome) == "done");
        EXPECT_FALSE(data.focus);
    }
}

TEST_F(FocusTest, DoneMarksAnOpenTaskOnly)
{
    begin_focus(data, T0, data.tasks[0], 25, false);
    end_focus(data, T0 + minutes(25), "done");
    EXPECT_EQ(data.tasks[0].status, "done");
    // The session's record is stamped at the end's instant; the task when it is
    // written, never before that instant.
    EXPECT_GE(parse_instant(data.tasks[0].updated_at).value(), T0 + minutes(25));
    EXPECT_EQ(data.focus_history.back().updated_at, "2026-03-02T10:25:00.000Z");
    EXPECT_EQ(pending_of("task"), 1u);

    // Already done, or deleted meanwhile: no task changes.
    begin_focus(data, T0, data.tasks[0], 25, false);
    end_focus(data, T0 + minutes(1), "done");
    begin_focus(data, T0, data.tasks[1], 25, false);
    // The running task t2 is removed before its run ends, so there is no task to mark.
    data.tasks.edit().pop_back();
    end_focus(data, T0 + minutes(1), "done");
    EXPECT_EQ(pending_of("task"), 1u);
    // Every end still adds a history record, three in all.
    EXPECT_EQ(data.focus_history.size(), 3u);
}

TEST_F(FocusTest, ABreakKeepsTheRecapAndRestoresIt)
{
    begin_focus(data, T0, data.tasks[0], 25, false);
    // Starting a break ten minutes into the focus run closes that run as notdone in history and
    // keeps its recap in the break's after field.
    begin_break(data, T0 + minutes(10), 5);
    ASSERT_TRUE(data.focus);
    EXPECT_EQ(data.focus->kind, "break");
    EXPECT_EQ(data.focus->total_sec, 300);
    EXPECT_FALSE(data.focus->task_id);
    EXPECT_TRUE(data.focus->on_task_apps.empty());
    EXPECT_FALSE(data.last_session);
    ASSERT_TRUE(data.focus->after);
    EXPECT_EQ(data.focus->after->outcome, "notdone");
    EXPECT_EQ(data.focus_history.size(), 1u);

    std::string break_id = data.focus->session_id;
    size_t pending = data.pending.size();
    // Ending the break publishes the stored recap as last_session, with the break's session id,
    // kind and end time. The outcome comes from the recap, not from the argument. The break itself
    // queues nothing and adds no history.
    end_focus(data, T0 + minutes(15), "timeup");
    ASSERT_TRUE(data.last_session);
    EXPECT_EQ(data.last_session->session_id, break_id);
    EXPECT_EQ(data.last_session->kind, "break");
    EXPECT_EQ(data.last_session->task_id, "t1");
    EXPECT_EQ(data.last_session->outcome, "notdone");
    EXPECT_EQ(data.last_session->focused_sec, 600);
    EXPECT_EQ(data.last_session->ended_at, "2026-03-02T10:15:00.000Z");
    EXPECT_EQ(data.pending.size(), pending);
    EXPECT_EQ(data.focus_history.size(), 1u);
}

TEST_F(FocusTest, ABreakWithoutRecapEndsWithTheBlankRecap)
{
    // A break started with no running session has no recap. Ending it gives a recap with no task,
    // zero focused time and the outcome that was passed.
    begin_break(data, T0, 5);
    end_focus(data, T0 + minutes(1), "done");
    ASSERT_TRUE(data.last_session);
    EXPECT_EQ(*data.last_session,
              (LastSession{data.last_session->session_id, "break", std::nullopt, std::nullopt,
                           "done", 0, "2026-03-02T10:01:00.000Z", false}));
    EXPECT_FALSE(data.last_session->session_id.empty());
    EXPECT_TRUE(data.focus_history.empty());
}

TEST_F(FocusTest, SecondsLeft)
{
    // Zero minutes is raised to one minute, 60 seconds.
    FocusRun run = new_focus_run(T0, "focus", {}, {}, {}, 0, {}, {});
    EXPECT_EQ(run.total_sec, 60);  // at least a minute
    // After 1.5 seconds, 58.5 seconds remain, and the count rounds down to 58.
    EXPECT_EQ(focus_seconds_left(run, T0 + std::chrono::milliseconds(1500)), 58);
    EXPECT_EQ(focus_seconds_left(run, T0 + seconds(65)), 0);
    // Once the end has passed, focus_ends_at reports now, not the earlier stored end.
    EXPECT_EQ(focus_ends_at(run, T0 + seconds(65)), T0 + seconds(65));
    run.ends_at = "later";
    // An unreadable ends_at counts as no time left.
    EXPECT_EQ(focus_seconds_left(run, T0), 0);
}

TEST_F(FocusTest, DamagedStoredValuesDoNotOverflow)
{
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    struct Case {
        int64_t total_sec;
        std::optional<int64_t> paused_remaining;
        const char* started_at;
    } cases[] = {
        {MAX, std::nullopt, "2026-03-02T10:00:00.000Z"},
        {MIN, std::nullopt, "2026-03-02T10:00:00.000Z"},
        {-60, MAX, "garbage"},
        {MAX, MIN, "9999-12-31T23:59:59.999Z"},
        {MIN, MAX, "0000-01-01T00:00:00.000Z"},
    };
    // Each case runs the full sequence of calls on a run whose total, remaining time or start is
    // extreme or unreadable. Every instant written must still parse, and focused time must not be
    // negative.
    for (const auto& c : cases) {
        data = Data{};
        data.locks = {Lock{"l", "focus", "2026-03-02T09:00:00.000Z", "2026-03-02T10:30:00.000Z",
                           std::nullopt, ""}};
        FocusRun run = new_focus_run(T0, "focus", "t", "T", {}, 25, "l", {});
        run.total_sec = c.total_sec;
        run.paused_remaining = c.paused_remaining;
        run.started_at = c.started_at;
        data.focus = run;
        resume_focus_run(data, T0);
        pause_focus_run(data, T0);
        add_focus_run_time(data, T0, 240);
        resume_focus_run(data, T0);
        EXPECT_TRUE(parse_instant(data.focus->ends_at)) << data.focus->ends_at;
        EXPECT_TRUE(parse_instant(data.locks[0].ends_at)) << data.locks[0].ends_at;
        end_focus(data, T0, "done");
        ASSERT_EQ(data.focus_history.size(), 1u);
        EXPECT_TRUE(parse_instant(data.focus_history[0].planned_end_at))
            << data.focus_history[0].planned_end_at;
        EXPECT_GE(data.last_session->focused_sec, 0);
    }
}

TEST(InstantAfterSeconds, SaturatesAtTheRangeOfWrittenInstants)
{
    // Offsets that go past the writable range clamp to the first or last instant that to_rfc3339
    // writes, instead of overflowing.
    EXPECT_EQ(to_rfc3339(instant_after_seconds(T0, 90)), "2026-03-02T10:01:30.000Z");
    EXPECT_EQ(to_rfc3339(instant_after_seconds(T0, -90)), "2026-03-02T09:58:30.000Z");
    EXPECT_EQ(to_rfc3339(instant_after_seconds(T0, std::numeric_limits<int64_t>::max())),
              "9999-12-31T23:59:59.999Z");
    EXPECT_EQ(to_rfc3339(instant_after_seconds(T0, std::numeric_limits<int64_t>::min())),
              "0000-01-01T00:00:00.000Z");
}

}  // namespace
}  // namespace tamsel::state
