/*
 * Tests the daily rollover and the pruning of old records. The rollover turns each local day
 * between the last rollover date and today into a day record, updates the streak and yesterday's
 * summary, and settles schedules whose changes were held until the day ended. roll_over_day takes
 * the data, the current instant and a TickEffects that it marks, while prune_old_records takes
 * only the data and the instant. long_weekend builds data last rolled over on a Friday, so a
 * rollover on Tuesday morning has four days to record.
 */
#include "engine/rollover.hpp"

#include <gtest/gtest.h>

#include "support/testing.hpp"
#include "tick_fixture.hpp"

namespace tamsel::engine {
namespace {

using state::BlockOccurrence;
using state::DayRecord;
using testing::on_march;

class Rollover : public ::testing::Test {
protected:
    // Day boundaries and the HH:MM texts in the records depend on this zone.
    testing::ScopedTimeZone zone_{testing::TEST_ZONE};
};

// Friday 2026-03-06 to Tuesday 2026-03-10, with a weekday schedule 09:00-17:00.
state::Data long_weekend()
{
    state::Data data = testing::empty_data();
    data.last_rollover_date = "2026-03-06";
    data.streak = 5;
    data.schedules = {testing::weekday_schedule("s1", "09:00", "17:00")};
    // Monday's block was ended early.
    data.block_ends = {{"be1", "s1:09:00:2026-03-09", "", 100, "2026-03-09T15:00:00.000Z",
                        "2026-03-09T16:05:00.000Z", ""}};
    // A Saturday quick block, recorded under its own id.
    data.locks = {testing::quick_lock("q1", on_march(7, 10, 0), on_march(7, 10, 30))};
    // fri and sun are done on Friday and Sunday. open1 and open2 have other statuses and count
    // only in yesterday's total.
    data.tasks = {testing::task("fri", "done", on_march(6, 15, 0)),
                  testing::task("sun", "done", on_march(8, 23, 30)),
                  testing::task("open1", "open", on_march(2, 9, 0)),
                  testing::task("open2", "later", on_march(9, 9, 0))};
    return data;
}

TEST_F(Rollover, AfterALongWeekendRecordsEachDayAndTheStreak)
{
    state::Data data = long_weekend();
    TickEffects effects;
    // The rollover runs on Tuesday at 8:00. It records Friday through Monday but not Tuesday
    // itself.
    roll_over_day(data, on_march(10, 8, 0), effects);

    const std::vector<DayRecord> expected = {
        {"2026-03-06", {{"s1:09:00:2026-03-06", "09:00", "17:00", true}}, 1, 1},
        {"2026-03-07", {{"q1", "10:00", "10:30", true}}, 0, 0},
        {"2026-03-08", {}, 1, 1},
        // Only yesterday's total counts the tasks still open.
        {"2026-03-09", {{"s1:09:00:2026-03-09", "09:00", "17:00", false}}, 0, 2},
    };
    EXPECT_EQ(data.days, expected);
    // 5, kept Friday 6, kept Saturday 7, Sunday without blocks 7, Monday broken 0.
    EXPECT_EQ(data.streak, 0u);
    EXPECT_EQ(data.yesterday, (state::Yesterday{0, 1, 0, 2}));
    EXPECT_EQ(data.last_rollover_date, "2026-03-10");
    EXPECT_TRUE(effects.data_changed);
    EXPECT_TRUE(effects.snapshot);
    EXPECT_FALSE(effects.sync);

    // The next tick the same day does nothing.
    TickEffects again;
    // The copy lets the whole data be compared after a second rollover on the same day.
    state::Data before = data;
    roll_over_day(data, on_march(10, 8, 0, 1), again);
    EXPECT_EQ(data, before);
    EXPECT_FALSE(again.data_changed);
}

TEST_F(Rollover, StreakGrowsOnlyOnDaysWithEveryBlockKept)
{
    state::Data data = long_weekend();
    // Without the block end, Monday's block counts as kept.
    data.block_ends.clear();
    TickEffects effects;
    roll_over_day(data, on_march(10, 8, 0), effects);
    EXPECT_EQ(data.streak, 8u);  // Friday, Saturday and Monday
    // Only the first field of yesterday's summary changes, from 0 to 1, because Monday's single
    // block is now kept.
    EXPECT_EQ(data.yesterday, (state::Yesterday{1, 1, 0, 2}));
}

TEST_F(Rollover, AfterTwentyDaysOffOnlyTheLastFourteenAreRecorded)
{
    state::Data data = testing::empty_data();
    // Twenty days have passed since the last rollover, but only the fourteen most recent days,
    // ending yesterday, get records.
    data.last_rollover_date = "2026-02-18";
    // The first record is far older than the cutoff and the second is within it. The third falls
    // inside the rewritten range and carries stale counts.
    data.days = {{"2026-02-01", {}, 0, 0}, {"2026-02-10", {}, 3, 3}, {"2026-02-24", {}, 9, 9}};
    TickEffects effects;
    roll_over_day(data, on_march(10, 8, 0), effects);

    std::vector<std::string> dates;
    for (const auto& day : data.days) dates.push_back(day.date);
    // 02-01 is older than 30 days and pruned; 02-24 is rewritten in date order.
    std::vector<std::string> expected = {"2026-02-10"};
    for (int d = 24; d <= 28; ++d) expected.push_back("2026-02-" + std::to_string(d));
    for (int d = 1; d <= 9; ++d) expected.push_back("2026-03-0" + std::to_string(d));
    EXPECT_EQ(dates, expected);
    // The rewritten record's stale count of 9 done tasks drops to the fresh count, 0.
    EXPECT_EQ(data.days[1].tasks_done, 0u);
}

TEST_F(Rollover, FirstDateOnlySetsTodayAndLaterDatesWait)
{
    struct Case {
        std::optional<std::string> last;
        std::optional<std::string> after;
        bool changed;
    };
    // A missing or unreadable last date just becomes today and counts as a change, and today's
    // date is left alone. A later date is kept as is, so the rollover waits until that day. No
    // case records days or touches the streak.
    const Case cases[] = {
        {std::nullopt, "2026-03-10", true},
        {"not a date", "2026-03-10", true},
        {"2026-03-10", "2026-03-10", false},
        {"2026-03-12", "2026-03-12", false},
    };
    for (const auto& c : cases) {
        state::Data data = long_weekend();
        data.last_rollover_date = c.last;
        TickEffects effects;
        roll_over_day(data, on_march(10, 8, 0), effects);
        EXPECT_EQ(data.last_rollover_date, c.after) << c.last.value_or("none");
        EXPECT_TRUE(data.days.empty());
        EXPECT_EQ(data.streak, 5u);
        EXPECT_EQ(effects.data_changed, c.changed);
    }
}

TEST_F(Rollover, ScheduleDeletedWhileBlockingCountsTodayAndGoesTomorrow)
{
    state::Data data = testing::empty_data();
    data.last_rollover_date = "2026-03-09";
    auto removed = testing::weekday_schedule("gone", "09:00", "17:00");
    removed.removed = true;
    // The deleted schedule still holds keeps for Monday, 09:00 to 24:00.
    removed.today_keeps = state::TodayKeeps{"2026-03-09", {{"09:00", "24:00"}}};
    auto edited = testing::weekday_schedule("edited", "06:00", "07:00");
    edited.today_keeps = state::TodayKeeps{"2026-03-09", {{"20:00", "21:00"}}};
    auto kept_today = testing::weekday_schedule("kept", "06:00", "07:00");
    kept_today.removed = true;
    // This schedule's keeps are for Tuesday, the day being entered, so the rollover leaves it
    // untouched.
    kept_today.today_keeps = state::TodayKeeps{"2026-03-10", {{"09:00", "10:00"}}};
    data.schedules = {removed, edited, kept_today};

    TickEffects effects;
    // Five seconds past Tuesday's midnight, so only Monday is recorded.
    const auto now = on_march(10, 0, 0, 5);
    roll_over_day(data, now, effects);

    // Monday's record still has the deleted schedule's kept window, ending 23:59.
    ASSERT_EQ(data.days.size(), 1u);
    // Recorded ids join the schedule id, the window start and the day. The edited schedule gives
    // both its weekly window and its kept window, while the removed kept_today schedule adds
    // nothing for Monday.
    EXPECT_EQ(data.days[0].blocks, (std::vector<BlockOccurrence>{
                                       {"gone:09:00:2026-03-09", "09:00", "23:59", true},
                                       {"edited:06:00:2026-03-09", "06:00", "07:00", true},
                                       {"edited:20:00:2026-03-09", "20:00", "21:00", true},
                                   }));

    // gone is dropped, edited loses its spent keeps and is stamped as updated now, and kept_today
    // stays identical.
    ASSERT_EQ(data.schedules.size(), 2u);
    EXPECT_EQ(data.schedules[0].id, "edited");
    EXPECT_FALSE(data.schedules[0].today_keeps.has_value());
    EXPECT_EQ(data.schedules[0].updated_at, state::to_rfc3339(now));
    EXPECT_EQ(data.schedules[1], kept_today);

    // Both changes are queued: the deletion carries the removed schedule's full value, and the
    // edit carries its new stamp.
    ASSERT_EQ(data.pending.size(), 2u);
    EXPECT_EQ(data.pending[0].kind, "schedule");
    EXPECT_EQ(data.pending[0].id, "gone");
    EXPECT_TRUE(data.pending[0].deleted);
    EXPECT_EQ(data.pending[0].data, state::schedule_to_value(removed));
    EXPECT_EQ(data.pending[1].id, "edited");
    EXPECT_FALSE(data.pending[1].deleted);
    EXPECT_EQ(data.pending[1].updated_at, state::to_rfc3339(now));
}

TEST_F(Rollover, PruningDropsOldRecordsAndKeepsUnreadableOnes)
{
    state::Data data = testing::empty_data();
    const auto now = on_march(31, 12, 0);  // cutoff 2026-03-01 12:00 (EST), cutoff day 2026-03-01
    // Day records are compared by day: the day before the cutoff day goes, and the cutoff day
    // itself stays.
    data.days = {{"2026-02-28", {}, 0, 0}, {"2026-03-01", {}, 0, 0}};
    // Block ends are judged by their sixth field, and one whose field doesn't parse is kept.
    data.block_ends = {{"old", "x", "", 0, "", "2026-02-28T00:00:00Z", ""},
                       {"bad", "x", "", 0, "", "yesterday", ""},
                       {"new", "x", "", 0, "", "2026-03-02T00:00:00Z", ""}};
    // Locks are judged by their end against the cutoff instant: old ended an hour before it, new
    // an hour after.
    data.locks = {testing::quick_lock("old", on_march(1, 10, 0), on_march(1, 11, 0)),
                  testing::quick_lock("new", on_march(1, 10, 0), on_march(1, 13, 0))};
    // A lock whose times don't parse is kept and stays last.
    data.locks.push_back({"bad", "quick", "x", "y", std::nullopt, ""});
    data.day_plans = {{"2026-02-28", std::nullopt, true}, {"2026-03-01", std::nullopt, true}};
    data.unblock_requests = {{"old", "adult", "a.com", "r", "", "2026-02-28T00:00:00Z", {}, {}, ""},
                             {"bad", "adult", "a.com", "r", "", "soon", {}, {}, ""}};
    state::FocusSessionRecord old_focus;
    old_focus.id = "old";
    old_focus.started_at = "2025-12-30T00:00:00Z";  // more than 90 days
    state::FocusSessionRecord new_focus = old_focus;
    new_focus.id = "new";
    new_focus.started_at = "2026-01-15T00:00:00Z";
    data.focus_history = {old_focus, new_focus};
    data.fired = {{"a", "2026-03-28"}, {"b", "2026-03-29"}, {"c", "2026-03-31"}};

    prune_old_records(data, now);

    EXPECT_EQ(data.days.size(), 1u);
    EXPECT_EQ(data.days[0].date, "2026-03-01");
    ASSERT_EQ(data.block_ends.size(), 2u);
    EXPECT_EQ(data.block_ends[0].id, "bad");
    ASSERT_EQ(data.locks.size(), 2u);
    EXPECT_EQ(data.locks[0].id, "new");
    EXPECT_EQ(data.locks[1].id, "bad");
    ASSERT_EQ(data.day_plans.size(), 1u);
    ASSERT_EQ(data.unblock_requests.size(), 1u);
    EXPECT_EQ(data.unblock_requests[0].id, "bad");
    ASSERT_EQ(data.focus_history.size(), 1u);
    EXPECT_EQ(data.focus_history[0].id, "new");
    // Now minus two days is 2026-03-29: older dates go.
    EXPECT_EQ(data.fired.size(), 2u);
    EXPECT_FALSE(data.fired.contains("a"));
}

}  // namespace
}  // namespace tamsel::engine
