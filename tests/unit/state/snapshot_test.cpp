/*
 * Tests `build_snapshot`, which turns an AppState and its locked Data into the Snapshot the
 * interface reads at a given instant. The fixture pins the time zone to UTC and gives each
 * AppState a temporary directory, so `today` and the derived fields follow from NOW alone. The
 * tests cover the plain and account values, the stable byte-order sorts, the filtering of locks
 * and unblock requests, the stretch of blocks in force, focus countdown and pause, and the choice
 * of today's day plan. They also check that a snapshot written directly matches its JSON value
 * after every task-list change, the fixed key order, and that a state transaction answers with the
 * snapshot it emits.
 */
#include "state/snapshot.hpp"

#include <algorithm>
#include <functional>

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "state/app_state.hpp"
#include "state/focus.hpp"
#include "state/store.hpp"
#include "support/state_transaction.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Dereferences the parse result unchecked, so callers pass only well-formed instant text.
Instant at(const char* text)
{
    return *parse_instant(text);
}

const Instant NOW = at("2026-03-16T10:00:00.000Z");

class SnapshotTest : public ::testing::Test {
protected:
    // The AppState is built around a copy of `data` with its third argument true; the first test
    // expects `dry_run` to be set on snapshots built here. The data lock is held while the
    // snapshot is built, and the AppState is dropped on return.
    Snapshot build(const Data& data, Instant now = NOW)
    {
        AppState state(tmp.path(), data, true);
        // Marking the sync timers online is what the account's last field, `online`, reports.
        state.lock_sync_timers()->online = true;
        auto locked = state.lock_data();
        return build_snapshot(state, *locked, now);
    }

    // The default zone is UTC, so NOW falls on the same local day as its UTC date. Tests that need
    // another zone open their own scope inside the test.
    testing::ScopedTimeZone zone{"UTC"};
    testing::TempDir tmp;
};

// Only id, title, sort order and status vary between the tests; every task sits in list "l", and
// the other fields are fixed.
Task task(std::string id, std::string title, int64_t order, std::string status = "open")
{
    return Task{
        std::move(id), "l", std::move(title), 25, std::nullopt, std::nullopt, std::move(status),
        order,         ""};
}

// The start and end texts are passed through unchecked, so a test can store an unreadable end such
// as "never".
Lock lock(std::string id, std::string kind, const char* starts, const char* ends)
{
    return Lock{std::move(id), std::move(kind), starts, ends, std::nullopt, ""};
}

// Every request is for "x.com". Each one starts neither cancelled nor declined, and a test sets
// those fields itself.
UnblockRequest request(std::string id, const char* created, const char* opens)
{
    return UnblockRequest{std::move(id), "own",        "x.com",      "why", created,
                          opens,         std::nullopt, std::nullopt, ""};
}

// While the account is not signed in, the balance shown is the local one (300). Once it is signed
// in, the account's own 900 is shown.
TEST_F(SnapshotTest, PlainValuesAndTheAccount)
{
    Data data;
    data.local_balance_cents = 300;
    data.account = AccountData{false, "u", "a@b.c", "Ann", 900, "2026-03-15T00:00:00.000Z", {}};
    data.streak = 4;
    data.presenting = true;
    data.onboarding_done = true;
    Snapshot s = build(data);
    EXPECT_EQ(s.now, "2026-03-16T10:00:00.000Z");
    EXPECT_EQ(s.today, "2026-03-16");
    EXPECT_EQ(s.account, (Account{false, "a@b.c", "Ann", 300, "2026-03-15T00:00:00.000Z", true}));
    EXPECT_TRUE(s.dry_run);
    EXPECT_TRUE(s.adult_list_on);
    EXPECT_EQ(s.streak, 4u);
    EXPECT_TRUE(s.presenting);
    EXPECT_TRUE(s.onboarding_done);
    // Three planner suggestions appear even though no tasks are stored.
    EXPECT_EQ(s.planner_suggestions.size(), 3u);

    data.account.signed_in = true;
    EXPECT_EQ(build(data).account.balance_cents, 900);
}

// 20:00 UTC is 05:00 the next morning in Tokyo (UTC+9), so `today` moves to the next day.
TEST_F(SnapshotTest, TheLocalDateFollowsTheZone)
{
    testing::ScopedTimeZone tokyo("Asia/Tokyo");
    EXPECT_EQ(build(Data{}, at("2026-03-16T20:00:00.000Z")).today, "2026-03-17");
}

// Tasks sort by `sort_order`, then by title bytes, and ties keep their stored order. Status plays
// no part in the order, so the done task "b" keeps its place. `next_task_id` is the first task
// that is not done, and it is absent once every task is done.
TEST_F(SnapshotTest, OrdersAreStableAndByBytes)
{
    Data data;
    data.tasks = {task("c", "b", 1), task("a", "a", 2), task("b", "a", 1, "done"),
                  task("d", "B", 1), task("e", "a", 1)};
    Snapshot s = build(data);
    std::vector<std::string> ids;
    for (const auto& t : s.tasks) ids.push_back(t.id);
    // "B" sorts before "a" by bytes; equal keys keep their stored order.
    EXPECT_EQ(ids, (std::vector<std::string>{"d", "b", "e", "c", "a"}));
    EXPECT_EQ(s.next_task_id, "d");
    for (auto& t : data.tasks.edit()) t.status = "done";
    EXPECT_FALSE(build(data).next_task_id);

    // Builds a Schedule in which only the id and the slots vary.
    auto schedule = [](std::string id, std::vector<ScheduleSlot> slots) {
        return Schedule{std::move(id),    std::nullopt, "custom", {},
                        std::move(slots), std::nullopt, false,    ""};
    };
    data.schedules = {schedule("s2", {{"", "09:00", "10:00", true}}),
                      schedule("s3", {{"", "08:00", "09:00", false}}), schedule("s9", {}),
                      schedule("s1", {{"", "09:00", "12:00", true}})};
    std::vector<std::string> schedule_ids;
    for (const auto& sc : build(data).schedules) schedule_ids.push_back(sc.id);
    // "s9" has no slots and comes first. "s3" starts at 08:00. The two schedules starting at 09:00
    // come out as "s1" then "s2", although "s2" is stored first.
    EXPECT_EQ(schedule_ids, (std::vector<std::string>{"s9", "s3", "s1", "s2"}));

    data.alarms = {Alarm{"b", "", "07:00", {}, "", {}, true, ""},
                   Alarm{"a", "", "07:00", {}, "", {}, true, ""},
                   Alarm{"c", "", "06:30", {}, "", {}, true, ""}};
    std::vector<std::string> alarm_ids;
    for (const auto& a : build(data).alarms) alarm_ids.push_back(a.id);
    // Alarms sort by time, then by id: "c" at 06:30 comes first, and "a" comes before "b" at 07:00
    // although "b" is stored first.
    EXPECT_EQ(alarm_ids, (std::vector<std::string>{"c", "a", "b"}));
}

// Locks ending six days before NOW stay. A lock ending exactly seven days before NOW, or earlier,
// is dropped. A lock whose end cannot be read is kept.
TEST_F(SnapshotTest, FiltersLocksAndRequests)
{
    Data data;
    data.locks = {lock("six", "quick", "2026-03-10T09:00:00.000Z", "2026-03-10T10:00:00.000Z"),
                  lock("eight", "quick", "2026-03-08T09:00:00.000Z", "2026-03-08T10:00:00.000Z"),
                  lock("bad", "quick", "2026-03-08T09:00:00.000Z", "never"),
                  lock("seven", "quick", "2026-03-09T09:00:00.000Z", "2026-03-09T10:00:00.000Z")};
    UnblockRequest cancelled =
        request("cancelled", "2026-03-16T09:00:00.000Z", "2026-03-19T09:00:00.000Z");
    cancelled.cancelled_at = "2026-03-16T09:30:00.000Z";
    UnblockRequest declined =
        request("declined", "2026-03-16T09:00:00.000Z", "2026-03-19T09:00:00.000Z");
    declined.declined_at = "2026-03-16T09:30:00.000Z";
    data.unblock_requests = {
        request("older", "2026-03-14T09:00:00.000Z", "2026-03-17T09:00:00.000Z"),
        request("open", "2026-03-12T09:00:00.000Z", "2026-03-15T09:00:00.000Z"),
        cancelled,
        declined,
        request("unreadable", "2026-03-13T09:00:00.000Z", "soon"),
        request("newer", "2026-03-15T09:00:00.000Z", "2026-03-18T09:00:00.000Z"),
    };
    // Cancelled and declined requests are left out, and so is "open", whose opening time lies
    // before NOW. The rest come out newest-created first, and the one with an unreadable opening
    // time is kept, in last place by its creation time.
    Snapshot s = build(data);
    std::vector<std::string> locks, requests;
    for (const auto& l : s.locks) locks.push_back(l.id);
    for (const auto& r : s.unblock_requests) requests.push_back(r.id);
    // Exactly seven days ago is no longer later than a week ago.
    EXPECT_EQ(locks, (std::vector<std::string>{"six", "bad"}));
    EXPECT_EQ(requests, (std::vector<std::string>{"newer", "older", "unreadable"}));
}

// NOW is 10:00. "q" (09:30 to 10:30) and "f" (starting exactly at 10:00) are active, so a block's
// start counts as inside it. "later" (10:45 to 11:00) is not yet active but joins the stretch,
// which runs from 09:30 to 11:00. "n" at 12:00 lies beyond the stretch and becomes `next_block`.
TEST_F(SnapshotTest, TheBlockStretchInForce)
{
    Data data;
    data.settings.sites = {BlockedSite{"a.com", "A", "social", true},
                           BlockedSite{"b.com", "B", "social", false},
                           BlockedSite{"c.com", "C", "news", true}};
    data.locks = {lock("q", "quick", "2026-03-16T09:30:00.000Z", "2026-03-16T10:30:00.000Z"),
                  lock("f", "focus", "2026-03-16T10:00:00.000Z", "2026-03-16T11:00:00.000Z"),
                  lock("later", "quick", "2026-03-16T10:45:00.000Z", "2026-03-16T11:00:00.000Z"),
                  lock("n", "quick", "2026-03-16T12:00:00.000Z", "2026-03-16T13:00:00.000Z")};
    Snapshot s = build(data);
    // Only the entries whose own span holds now are active.
    ASSERT_EQ(s.active_blocks.size(), 2u);
    EXPECT_EQ(s.active_blocks[0],
              (ActiveBlock{"q", "quick", "Quick block", "2026-03-16T09:30:00.000Z",
                           "2026-03-16T10:30:00.000Z"}));
    EXPECT_EQ(s.active_blocks[1].source_id, "f");
    ASSERT_TRUE(s.block_stretch);
    // The labels are listed once per kind, although two of the source locks are quick ones. The
    // domains are only the sites switched on ("b.com" is off). The ending time is absent because
    // no block has ended early.
    EXPECT_EQ(*s.block_stretch, (BlockStretch{"2026-03-16T09:30:00.000Z",
                                              "2026-03-16T11:00:00.000Z",
                                              {"Quick block", "Focus"},
                                              {"q", "f", "later"},
                                              {"a.com", "c.com"},
                                              std::nullopt}));
    ASSERT_TRUE(s.next_block);
    EXPECT_EQ(s.next_block->starts_at, "2026-03-16T12:00:00.000Z");

    // One block ended early while the other runs on: no ending time yet.
    data.block_ends = {
        BlockEnd{"e", "q", "", 100, "2026-03-16T09:50:00.000Z", "2026-03-16T10:20:00.000Z", ""}};
    EXPECT_FALSE(build(data).block_stretch->ending_at);
    // Once all three blocks have ended early, the stretch ends at the latest of their early ends,
    // which is 10:40, not q's 10:20.
    for (const char* id : {"f", "later"})
        data.block_ends.push_back(BlockEnd{"e2", id, "", 100, "2026-03-16T09:55:00.000Z",
                                           "2026-03-16T10:40:00.000Z", ""});
    EXPECT_EQ(build(data).block_stretch->ending_at, "2026-03-16T10:40:00.000Z");

    // At 11:30 every block's span is over, so there is no stretch and no active block.
    EXPECT_FALSE(build(data, at("2026-03-16T11:30:00.000Z")).block_stretch);
    EXPECT_TRUE(build(data, at("2026-03-16T11:30:00.000Z")).active_blocks.empty());
}

// No focus run means no focus state. A 25-minute run read five minutes in gives a total of 1500
// seconds and 1200 remaining.
TEST_F(SnapshotTest, FocusCountsDownAndAPausedRunHoldsStill)
{
    Data data;
    EXPECT_FALSE(build(data).focus);

    data.focus = new_focus_run(NOW, "focus", "t", "T", "code", 25, "l", {"Terminal"});
    Snapshot s = build(data, NOW + minutes(5));
    ASSERT_TRUE(s.focus);
    EXPECT_EQ(*s.focus, (FocusState{data.focus->session_id,
                                    "focus",
                                    "t",
                                    "T",
                                    "2026-03-16T10:00:00.000Z",
                                    "2026-03-16T10:25:00.000Z",
                                    1500,
                                    1200,
                                    false,
                                    "l",
                                    {"Terminal"}}));

    // A run paused at five minutes keeps its 1200 seconds remaining however much later it is read,
    // and its end is reported as the read time plus those 20 minutes.
    pause_focus_run(data, NOW + minutes(5));
    for (auto later : {minutes(5), minutes(30)}) {
        Snapshot p = build(data, NOW + later);
        EXPECT_TRUE(p.focus->paused);
        EXPECT_EQ(p.focus->remaining_sec, 1200);
        EXPECT_EQ(p.focus->ends_at, to_rfc3339(NOW + later + minutes(20)));
    }
}

// Only the plan whose date text matches today exactly is chosen; an unpadded month does not match.
// Once that plan is removed, there is none for today. The last session and yesterday's figures are
// passed through unchanged.
TEST_F(SnapshotTest, DayPlanOfTodayAndRecaps)
{
    Data data;
    data.day_plans = {DayPlan{"2026-3-16", "2026-03-16T07:00:00.000Z", false},
                      DayPlan{"2026-03-16", std::nullopt, true}};
    data.last_session = LastSession{"s", "focus", {}, {}, "done", 60, "x", false};
    data.yesterday = Yesterday{1, 2, 3, 4};
    Snapshot s = build(data);
    EXPECT_EQ(s.day_plan_today, data.day_plans[1]);
    EXPECT_EQ(s.last_session, data.last_session);
    EXPECT_EQ(s.yesterday, data.yesterday);
    data.day_plans.edit().pop_back();
    EXPECT_FALSE(build(data).day_plan_today);
}

// A Snapshot shares the stored task list when it is in page order, and with it the
// texts kept for the list, which state.json's saves keep too: after every change,
// in place or on a copy, the Snapshot's text and the saved file must read as fresh
// ones, and the tasks come in page order.
TEST_F(SnapshotTest, TasksFromTheSharedListReadAsFreshAfterEveryChange)
{
    struct Step {
        const char* what;
        std::function<void(Data&)> change;
    };
    // Each step leaves the data for the next one. The steps cover an unchanged list twice, an
    // appended title with quotes that must be escaped, an edit in place, appends that break page
    // order by order and by title, a sort order put back, a delete, a status change and an empty
    // list.
    const std::vector<Step> steps = {
        {"first", [](Data&) {}},
        {"again unchanged", [](Data&) {}},
        {"a task added at the end", [](Data& d) { d.tasks.push_back(task("c", "c\"q\"", 3)); }},
        {"a title changed", [](Data& d) { d.tasks.edit()[0].title = "renamed"; }},
        {"a task out of order", [](Data& d) { d.tasks.push_back(task("d", "d", 0)); }},
        {"a title breaking a tie", [](Data& d) { d.tasks.push_back(task("e", "B", 0)); }},
        {"the order put right", [](Data& d) { d.tasks.edit()[3].sort_order = 4; }},
        {"a task deleted",
         [](Data& d) { d.tasks.erase_if([](const Task& t) { return t.id == "b"; }); }},
        {"a task done", [](Data& d) { d.tasks.edit()[0].status = "done"; }},
        {"no tasks", [](Data& d) { d.tasks.clear(); }},
    };
    // Mirrors the snapshot's page order: `sort_order` first, then title bytes, with `stable_sort`
    // keeping the stored order on ties.
    auto page_order = [](const Task& a, const Task& b) {
        return a.sort_order != b.sort_order ? a.sort_order < b.sort_order : a.title < b.title;
    };
    // A change on a copy that is then kept is how a transaction changes the data; a change in
    // place is how the engine does it. Each path starts from its own two tasks.
    for (bool on_a_copy : {true, false}) {
        Data data;
        data.tasks = {task("a", "a", 1), task("b", "b", 2, "done")};
        for (const auto& step : steps) {
            SCOPED_TRACE(::testing::Message()
                         << step.what << (on_a_copy ? ", on a copy" : ", in place"));
            if (on_a_copy) {
                Data copy = data;
                step.change(copy);
                data = std::move(copy);
            } else {
                step.change(data);
            }
            // Building twice checks that a text kept by the first build still reads fresh when the
            // second build reuses it.
            for (int twice = 0; twice < 2; ++twice) {
                Snapshot s = build(data);
                // The directly written snapshot must equal the compact form of its JSON value, so
                // kept list texts cannot drift from what the value path makes.
                EXPECT_EQ(write_snapshot(s), json::to_compact(snapshot_to_value(s)));
                std::vector<Task> expected = data.tasks.list();
                std::stable_sort(expected.begin(), expected.end(), page_order);
                EXPECT_EQ(s.tasks, expected);
                // The saved state.json must equal a fresh pretty serialisation, because the saves
                // share the same kept task texts.
                ASSERT_OK(write_state(tmp.path(), data));
                EXPECT_EQ(testing::read_file(tmp.path() / "state.json"),
                          json::to_pretty(record::to_value(data)));
            }
        }
    }
}

// A break run with empty task fields gives an object-valued `focus`. With no tasks and no locks,
// `next_task_id` and `block_stretch` are written as null rather than left out.
TEST_F(SnapshotTest, WrittenWithEveryKeyInOrder)
{
    Data data;
    data.focus = new_focus_run(NOW, "break", {}, {}, {}, 5, {}, {});
    Snapshot s = build(data);
    auto parsed = json::parse_json(write_snapshot(s));
    ASSERT_OK(parsed);
    EXPECT_EQ(*parsed, snapshot_to_value(s));
    std::vector<std::string> keys;
    for (const auto& [k, v] : parsed->as_object()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"now",
                                              "today",
                                              "account",
                                              "onboarding_done",
                                              "settings",
                                              "lists",
                                              "tasks",
                                              "next_task_id",
                                              "schedules",
                                              "locks",
                                              "active_blocks",
                                              "block_stretch",
                                              "next_block",
                                              "lifetime",
                                              "unblock_requests",
                                              "adult_list_on",
                                              "alarms",
                                              "focus",
                                              "last_session",
                                              "day_plan_today",
                                              "planner_suggestions",
                                              "yesterday",
                                              "streak",
                                              "presenting",
                                              "dry_run"}));
    EXPECT_TRUE(parsed->find("next_task_id")->is_null());
    EXPECT_TRUE(parsed->find("block_stretch")->is_null());
    const json::Value* focus = parsed->find("focus");
    ASSERT_TRUE(focus && focus->is_object());
    std::vector<std::string> focus_keys;
    for (const auto& [k, v] : focus->as_object()) focus_keys.push_back(k);
    EXPECT_EQ(focus_keys,
              (std::vector<std::string>{"session_id", "kind", "task_id", "task_title", "started_at",
                                        "ends_at", "total_sec", "remaining_sec", "paused",
                                        "lock_id", "on_task_apps"}));
    const json::Value* account = parsed->find("account");
    ASSERT_TRUE(account);
    // `online` is written last among the account's keys.
    EXPECT_EQ(account->as_object().back().first, "online");
    EXPECT_EQ(string_list_to_value({"a", "b"}), *json::parse_json(R"(["a","b"])"));
}

// The transaction applies its change, saves it, builds the snapshot and hands it to the emit
// callback once. The returned snapshot, the emitted text, the state on disk and `current_snapshot`
// must all agree on the new break run.
TEST_F(SnapshotTest, TheStateTransactionAnswersWithTheSnapshot)
{
    AppState state(tmp.path(), Data{}, false);
    std::vector<std::string> emitted;
    auto snapshot = testing::run_state_transaction(
        state,
        [](Data& d, Instant now) -> Result<void> {
            begin_break(d, now, 5);
            return {};
        },
        [&](const Snapshot& s) { emitted.push_back(write_snapshot(s)); });
    ASSERT_OK(snapshot);
    ASSERT_TRUE(snapshot->focus);
    EXPECT_EQ(snapshot->focus->kind, "break");
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0], write_snapshot(*snapshot));
    EXPECT_TRUE(load_state(tmp.path()).focus);
    EXPECT_EQ(current_snapshot(state).focus->session_id, snapshot->focus->session_id);
}

}  // namespace
}  // namespace tamsel::state
