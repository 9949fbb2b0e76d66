/*
 * Tests reminder collection and firing: warnings before a quick block starts, alarms that ring and
 * may start a quick block, and reminders for open tasks nearing their due time. The fixture's tick
 * runs collect_reminders and then fire_reminders on the same data, as one engine tick would. Keys
 * that one tick records in data_.fired stop the next tick from repeating a notice. Times come from
 * on_march in a pinned test zone, so formatted clock times and the day stamped into fired keys are
 * fixed.
 */
#include "engine/reminders.hpp"

#include <gtest/gtest.h>

#include "captured_log.hpp"
#include "support/testing.hpp"
#include "tick_fixture.hpp"

namespace tamsel::engine {
namespace {

using testing::on_march;

class Reminders : public ::testing::Test {
protected:
    // Fires what is due at `now`.
    TickEffects tick(state::Instant now)
    {
        // Collecting and firing share data_ and now. Firing records each fired key, and those keys
        // are what keep later ticks quiet.
        TickEffects effects;
        fire_reminders(data_, now, collect_reminders(data_, now), effects);
        return effects;
    }
    // The quick blocks the alarms started, as {start, end}.
    std::vector<std::pair<state::Instant, state::Instant>> quick_blocks() const
    {
        std::vector<std::pair<state::Instant, state::Instant>> out;
        // Only locks of kind quick count. Both times are dereferenced unchecked, so every quick
        // lock in these tests must hold readable instants.
        for (const auto& lock : data_.locks)
            if (lock.kind == "quick")
                out.emplace_back(*state::parse_instant(lock.starts_at),
                                 *state::parse_instant(lock.ends_at));
        return out;
    }

    // Pins the process time zone for the fixture's life, so texts like 9:00 AM and local day
    // stamps don't depend on the machine.
    testing::ScopedTimeZone zone_{testing::TEST_ZONE};
    state::Data data_ = testing::empty_data();
};

TEST_F(Reminders, BlockWarningFiresOnceWithinTheWarningTime)
{
    data_.settings.block_warning_min = 10;
    data_.locks = {testing::quick_lock("q", on_march(10, 9, 0), on_march(10, 10, 0))};

    // At 8:49:59 the start is 10 min 1 s away, one second outside the ten-minute warning time, so
    // nothing is due.
    EXPECT_TRUE(tick(on_march(10, 8, 49, 59)).plain.empty());

    TickEffects first = tick(on_march(10, 8, 50, 0));
    ASSERT_EQ(first.plain.size(), 1u);
    EXPECT_EQ(first.plain[0],
              (Notice{"Block starts in 10 min", "Quick block blocks at 9:00 AM.", std::nullopt}));
    EXPECT_TRUE(first.data_changed);
    // The fired entry is keyed by the block's start instant and holds the local day it fired on.
    EXPECT_EQ(data_.fired.at("warn:" + state::to_rfc3339(on_march(10, 9, 0))), "2026-03-10");

    // Still inside the warning time, but the key is already fired, so there is no notice and no
    // data change.
    TickEffects second = tick(on_march(10, 8, 50, 30));
    EXPECT_TRUE(second.plain.empty());
    EXPECT_FALSE(second.data_changed);
}

TEST_F(Reminders, MinutesLeftRoundUpFromWholeSeconds)
{
    data_.settings.block_warning_min = 10;
    data_.locks = {testing::quick_lock("q", on_march(10, 9, 0), on_march(10, 10, 0))};
    // At 8:55:30 there are 4 min 30 s left, and partial minutes round up, giving 5.
    auto reminders = collect_reminders(data_, on_march(10, 8, 55, 30));
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(reminders[0].title, "Block starts in 5 min");
}

TEST_F(Reminders, DueTasksComeWithinTheWarningTimeOrTheLastMinute)
{
    state::Task due = testing::task("t1", "open", on_march(1, 0, 0));
    due.title = "Send the report";
    due.due_at = state::to_rfc3339(on_march(10, 9, 0));
    state::Task done = due;
    done.id = "t2";
    done.status = "done";
    data_.tasks = {due, done};

    struct Case {
        uint32_t warning_min;
        state::Instant now;
        std::vector<std::string> titles;
    };
    // With a zero warning time a task is still reminded in its last minute: 30 s before counts, 61
    // s before does not. The done copy t2 never appears, and the key joins the task id with its
    // due_at text.
    const Case cases[] = {
        {10, on_march(10, 8, 50, 0), {"Due in 10 min"}},
        {10, on_march(10, 8, 49, 59), {}},
        {0, on_march(10, 8, 59, 30), {"Due in 1 min"}},
        {0, on_march(10, 8, 58, 59), {}},
        {0, on_march(10, 9, 0, 0), {}},  // due now: too late to remind
    };
    for (const auto& c : cases) {
        data_.settings.block_warning_min = c.warning_min;
        std::vector<std::string> titles;
        for (const auto& r : collect_reminders(data_, c.now)) {
            titles.push_back(r.title);
            EXPECT_EQ(r.body, "Send the report");
            EXPECT_EQ(r.key, "due:t1:" + *due.due_at);
        }
        EXPECT_EQ(titles, c.titles) << c.warning_min << " " << state::to_rfc3339(c.now);
    }
}

state::Alarm alarm(std::string label, std::optional<uint32_t> block_minutes)
{
    // Alarm a1 rings at 07:00, and block_minutes is the optional length of the quick block it
    // starts.
    return {"a1", std::move(label), "07:00", {}, "Radar", block_minutes, true, ""};
}

TEST_F(Reminders, AlarmWithABlockRingsStartsItAndFlashes)
{
    data_.alarms = {alarm("Wake up", 90)};
    // Five seconds into the alarm's minute. The block starts at the tick instant, not at 7:00, so
    // 90 min later it ends at 8:30:05.
    TickEffects effects = tick(on_march(10, 7, 0, 5));

    ASSERT_EQ(effects.with_sound.size(), 1u);
    EXPECT_EQ(effects.with_sound[0],
              (Notice{"Wake up", "It's 7:00 AM. Blocking for 90 min.", "Radar"}));
    EXPECT_TRUE(effects.plain.empty());
    EXPECT_EQ(effects.flash_seconds, FLASH_ALARM_SEC);
    EXPECT_TRUE(effects.snapshot);
    EXPECT_TRUE(effects.sync);
    EXPECT_EQ(quick_blocks(), (std::vector<std::pair<state::Instant, state::Instant>>{
                                  {on_march(10, 7, 0, 5), on_march(10, 8, 30, 5)}}));
    // The new lock is also queued as one pending change of kind lock.
    ASSERT_EQ(data_.pending.size(), 1u);
    EXPECT_EQ(data_.pending[0].kind, "lock");
    EXPECT_TRUE(data_.fired.contains("alarm:a1:2026-03-10"));

    // Later in the same minute nothing rings again.
    EXPECT_TRUE(tick(on_march(10, 7, 0, 40)).with_sound.empty());
    EXPECT_EQ(quick_blocks().size(), 1u);
}

TEST_F(Reminders, AlarmTexts)
{
    struct Case {
        std::string label;
        std::optional<uint32_t> minutes;
        std::string title;
        std::string body;
    };
    // Blank labels fall back to Alarm, whether spaces, empty or Unicode white space. Any other
    // label is kept as is, surrounding spaces included. A length of 60 reads as 1 hour and 120 as
    // 2 hours, while 45 and 90 stay in minutes.
    const Case cases[] = {
        {"Gym", std::nullopt, "Gym", "It's 7:00 AM."},
        {"  ", 60, "Alarm", "It's 7:00 AM. Blocking for 1 hour."},
        {"", 120, "Alarm", "It's 7:00 AM. Blocking for 2 hours."},
        {" Read ", 45, " Read ", "It's 7:00 AM. Blocking for 45 min."},
        // Only white space, Unicode's included: a no-break and an ideographic space.
        {"\u00a0\u3000\t", std::nullopt, "Alarm", "It's 7:00 AM."},
    };
    for (const auto& c : cases) {
        data_.alarms = {alarm(c.label, c.minutes)};
        auto reminders = collect_reminders(data_, on_march(10, 7, 0));
        ASSERT_EQ(reminders.size(), 1u);
        EXPECT_EQ(reminders[0].title, c.title);
        EXPECT_EQ(reminders[0].body, c.body);
    }
}

TEST_F(Reminders, AlarmWhoseBlockFailsStillRings)
{
    testing::start_log_capture();
    // A stored alarm may hold a length the quick-block rule refuses.
    data_.alarms = {alarm("Wake up", 721)};
    TickEffects effects = tick(on_march(10, 7, 0));
    // The alarm still rings and flashes, but no lock is made, so nothing is snapshotted or synced.
    EXPECT_EQ(effects.with_sound.size(), 1u);
    EXPECT_EQ(effects.flash_seconds, FLASH_ALARM_SEC);
    EXPECT_FALSE(effects.snapshot);
    EXPECT_FALSE(effects.sync);
    EXPECT_EQ(testing::captured_log(),
              std::vector<std::string>{
                  "[WARN] alarm couldn't start its block: invalid: A block lasts 5 minutes to 12 "
                  "hours."});
    EXPECT_TRUE(data_.locks.empty());
}

TEST_F(Reminders, OrderIsWarningThenAlarmsThenTasks)
{
    data_.settings.block_warning_min = 10;
    data_.locks = {testing::quick_lock("q", on_march(10, 7, 5), on_march(10, 8, 0))};
    data_.alarms = {alarm("Wake up", std::nullopt)};
    state::Task due = testing::task("t1", "open", on_march(1, 0, 0));
    due.due_at = state::to_rfc3339(on_march(10, 7, 3));
    data_.tasks = {due};
    std::vector<std::string> keys;
    // At 7:00 all three are due: the warning for the 7:05 block, the alarm, and the task due at
    // 7:03, which falls inside the ten-minute warning time. Keys come back grouped by kind, not in
    // time order.
    for (const auto& r : collect_reminders(data_, on_march(10, 7, 0))) keys.push_back(r.key);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].rfind("warn:", 0), 0u);
    EXPECT_EQ(keys[1], "alarm:a1:2026-03-10");
    EXPECT_EQ(keys[2].rfind("due:t1:", 0), 0u);
}

}  // namespace
}  // namespace tamsel::engine
