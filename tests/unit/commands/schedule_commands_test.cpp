// The schedule commands, above all their promise: an edit made during a day never
// shortens or removes what today's schedule blocks; the edited times count from
// tomorrow. Checked by the block windows the engine and the pages see.

#include "commands/schedule_commands.hpp"

#include <date/date.h>
#include <fmt/format.h>

#include <vector>

#include "state/blocks.hpp"
#include "state/store.hpp"
#include "unit/commands/command_fixture.hpp"

namespace tamsel::commands {
namespace {

using state::Day;
using state::Instant;
using state::Schedule;
using namespace date::literals;
using Texts = std::vector<std::string>;

// Monday 2 March 2026, 11:00 in Berlin (CET, UTC+1).
constexpr const char* MONDAY_11 = "2026-03-02T10:00:00.000Z";
// These are the local day the pinned MONDAY_11 clock falls on and the day after it; today() and
// tomorrow() keep only the block windows that start on them.
constexpr Day MONDAY = 2026_y / 3 / 2;
constexpr Day TUESDAY = 2026_y / 3 / 3;

// Builds a schedule as if it were already stored. Each time becomes a slot that is on, with ids
// t1, t2 and so on. updated_at is a fixed instant well before the pinned clock.
Schedule stored_schedule(std::string id, std::vector<std::pair<const char*, const char*>> times,
                         std::vector<uint8_t> days = {0, 1, 2, 3, 4})
{
    Schedule s;
    s.id = std::move(id);
    // The preset follows only the count: any five days give "weekdays", and {5} gives "custom".
    s.days_preset = days.size() == 5 ? "weekdays" : "custom";
    s.days = std::move(days);
    int n = 0;
    // n is pre-incremented from 0, so the first slot is t1. The set_slot_on cases name t1 and t2
    // by these ids.
    for (auto [start, end] : times) s.slots.push_back({fmt::format("t{}", ++n), start, end, true});
    s.updated_at = "2026-02-01T00:00:00.000Z";
    return s;
}

// The JSON a page sends for a schedule with these times, all on.
std::string schedule_arg(std::string_view id, std::string_view preset, std::string_view days,
                         std::vector<std::pair<const char*, const char*>> times)
{
    // Slots are joined with commas, and the separator is empty only before the first one. So an
    // empty list gives "slots":[], which the "Add a time." case relies on.
    std::string slots;
    int n = 0;
    for (auto [start, end] : times)
        slots += fmt::format(R"({}{{"id":"t{}","start":"{}","end":"{}","on":true}})",
                             slots.empty() ? "" : ",", ++n, start, end);
    // updated_at is sent empty. The canonical-form test shows the command stamps its own value in
    // place of what the page sends.
    return fmt::format(
        R"({{"schedule":{{"id":"{}","days_preset":"{}","days":{},"slots":[{}],"updated_at":""}}}})",
        id, preset, days, slots);
}

std::string local_hhmm(Instant at)
{
    // The instant is converted to local time and then floored to whole minutes. For example,
    // 10:00Z on MONDAY prints 11:00 in Berlin.
    return date::format("%H:%M", date::floor<std::chrono::minutes>(state::to_local(at)));
}

// The block windows that start on `day`, as "HH:MM-HH:MM" local times.
Texts windows_on(const state::Data& data, Instant now, Day day)
{
    Texts out;
    // block_windows is given the current instant, so the list is what the engine sees then. A
    // window is listed under the local day it starts on, even if it runs past midnight.
    for (const auto& w : state::block_windows(data, now))
        if (state::local_day(w.start) == day)
            out.push_back(local_hhmm(w.start) + "-" + local_hhmm(w.end));
    return out;
}

// Every test starts at 11:00 local on Monday. today() and tomorrow() reread the data and the
// running clock on each call, so they reflect the commands run so far.
class ScheduleCommands : public CommandFixture {
protected:
    void SetUp() override { pin_now(MONDAY_11); }
    Texts today() { return windows_on(data(), state::clock_now(), MONDAY); }
    Texts tomorrow() { return windows_on(data(), state::clock_now(), TUESDAY); }
};

// Each case stores its schedules and runs its steps as commands. It then compares Monday's and
// Tuesday's windows with the expected texts and checks that none of Monday's earlier windows got
// shorter.
TEST_F(ScheduleCommands, EditsDuringTheDayKeepTodaysBlocksAndCountFromTomorrow)
{
    struct Step {
        const char* command;
        std::string args;
    };
    struct Case {
        const char* what;
        std::vector<Schedule> stored;
        std::vector<Step> steps;
        // These are Monday's windows after the steps; the field after it holds Tuesday's.
        Texts today;
        Texts tomorrow;
    } cases[] = {
        {"shorten the running window",
         {stored_schedule("s1", {{"09:00", "17:00"}})},
         {{"upsert_schedule", schedule_arg("s1", "weekdays", "[]", {{"10:00", "12:00"}})}},
         {"09:00-17:00"},
         {"10:00-12:00"}},
        {"lengthen it",
         {stored_schedule("s1", {{"09:00", "17:00"}})},
         {{"upsert_schedule", schedule_arg("s1", "weekdays", "[]", {{"08:00", "18:00"}})}},
         {"08:00-18:00"},
         {"08:00-18:00"}},
        {"one old time left uncovered keeps both old times",
         {stored_schedule("s1", {{"09:00", "12:00"}, {"13:00", "14:00"}})},
         {{"upsert_schedule", schedule_arg("s1", "weekdays", "[]", {{"13:00", "15:00"}})}},
         {"09:00-12:00", "13:00-15:00"},
         {"13:00-15:00"}},
        {"a time already over today is kept too",
         {stored_schedule("s1", {{"07:00", "08:00"}, {"13:00", "14:00"}})},
         {{"upsert_schedule", schedule_arg("s1", "weekdays", "[]", {{"13:00", "14:00"}})}},
         {"07:00-08:00", "13:00-14:00"},
         {"13:00-14:00"}},
        {"delete a schedule that blocks today",
         {stored_schedule("s1", {{"09:00", "17:00"}})},
         {{"delete_schedule", R"({"id":"s1"})"}},
         {"09:00-17:00"},
         {}},
        {"switch a time off",
         {stored_schedule("s1", {{"09:00", "12:00"}, {"13:00", "17:00"}})},
         {{"set_slot_on", R"({"schedule_id":"s1","slot_id":"t2","on":false})"}},
         {"09:00-12:00", "13:00-17:00"},
         {"09:00-12:00"}},
        {"switch a time on",
         {[] {
             auto s = stored_schedule("s1", {{"09:00", "12:00"}, {"13:00", "17:00"}});
             // The second time is stored off. Switching it on lengthens today at once, so both
             // days show both times.
             s.slots[1].on = false;
             return s;
         }()},
         {{"set_slot_on", R"({"schedule_id":"s1","slot_id":"t2","on":true})"}},
         {"09:00-12:00", "13:00-17:00"},
         {"09:00-12:00", "13:00-17:00"}},
        {"move the days off today",
         {stored_schedule("s1", {{"09:00", "17:00"}})},
         {{"upsert_schedule", schedule_arg("s1", "weekends", "[]", {{"09:00", "17:00"}})}},
         {"09:00-17:00"},
         {}},
        {"shorten twice: the second edit still keeps the first day's times",
         {stored_schedule("s1", {{"09:00", "17:00"}})},
         {{"upsert_schedule", schedule_arg("s1", "weekdays", "[]", {{"10:00", "12:00"}})},
          {"upsert_schedule", schedule_arg("s1", "weekdays", "[]", {{"10:00", "11:00"}})}},
         {"09:00-17:00"},
         {"10:00-11:00"}},
        {"delete, then bring it back shorter the same day",
         {stored_schedule("s1", {{"09:00", "17:00"}})},
         {{"delete_schedule", R"({"id":"s1"})"},
          {"upsert_schedule", schedule_arg("s1", "weekdays", "[]", {{"10:00", "12:00"}})}},
         {"09:00-17:00"},
         {"10:00-12:00"}},
        {"switch off, then delete",
         {stored_schedule("s1", {{"09:00", "12:00"}, {"13:00", "17:00"}})},
         {{"set_slot_on", R"({"schedule_id":"s1","slot_id":"t1","on":false})"},
          {"delete_schedule", R"({"id":"s1"})"}},
         {"09:00-12:00", "13:00-17:00"},
         {}},
        {"a new schedule only adds",
         {stored_schedule("s1", {{"09:00", "10:00"}})},
         {{"upsert_schedule", schedule_arg("s2", "every", "[]", {{"12:00", "13:00"}})}},
         {"09:00-10:00", "12:00-13:00"},
         {"09:00-10:00", "12:00-13:00"}},
    };
    // All cases share one fixture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replacing the schedules wholesale and clearing pending keeps one case's kept times and
        // queued changes from leaking into the next.
        edit([&](state::Data& d) {
            d.schedules = c.stored;
            d.pending.clear();
        });
        // Captured after the stored schedules are in place but before any step: the windows Monday
        // promised before the edits.
        Texts before = today();
        for (const auto& step : c.steps) ASSERT_OK(call(step.command, step.args));
        EXPECT_EQ(today(), c.today);
        EXPECT_EQ(tomorrow(), c.tomorrow);
        // Never shorter: every window blocked before the edits lies inside one after them.
        for (const std::string& old : before) {
            bool inside = false;
            for (const std::string& now : today())
                inside |= now.substr(0, 5) <= old.substr(0, 5) && old.substr(6) <= now.substr(6);
            EXPECT_TRUE(inside) << old << " was shortened";
        }
        // Loading the data directory afresh gives the same schedules, so each command also saved
        // what it changed.
        EXPECT_EQ(state::load_state(dir_.path()).schedules, data().schedules);
    }
}

TEST_F(ScheduleCommands, KeptTimesAreWrittenIntoTheScheduleAndItsChange)
{
    edit([](state::Data& d) { d.schedules = {stored_schedule("s1", {{"09:00", "17:00"}})}; });
    // At 11:00 on Monday, shortening 09:00-17:00 to 10:00-12:00 records the old time under
    // Monday's date in today_keeps.
    ASSERT_OK(call("upsert_schedule", schedule_arg("s1", "weekdays", "[]", {{"10:00", "12:00"}})));
    Schedule s = data().schedules.at(0);
    ASSERT_TRUE(s.today_keeps);
    EXPECT_EQ(*s.today_keeps, (state::TodayKeeps{"2026-03-02", {{"09:00", "17:00"}}}));
    // The command restamps updated_at from the clock, so it lies within seconds of now.
    EXPECT_LT(state::clock_now() - *state::parse_instant(s.updated_at), std::chrono::seconds(5));
    ASSERT_EQ(data().pending.size(), 1u);
    EXPECT_EQ(data().pending[0].kind, "schedule");
    EXPECT_EQ(data().pending[0].id, "s1");
    EXPECT_FALSE(data().pending[0].deleted);
    // The queued change carries the whole stored schedule, today_keeps included.
    EXPECT_EQ(data().pending[0].data, state::schedule_to_value(s));

    // Deleted with windows today: still listed, removed, today's windows kept.
    ASSERT_OK(call("delete_schedule", R"({"id":"s1"})"));
    // After the delete the schedule is still listed, marked removed, with Monday's kept time
    // intact. Pending still holds a single entry for s1, and it is not a deletion.
    s = data().schedules.at(0);
    EXPECT_TRUE(s.removed);
    EXPECT_EQ(s.today_keeps->slots, (std::vector<state::TimeRange>{{"09:00", "17:00"}}));
    ASSERT_EQ(data().pending.size(), 1u);
    EXPECT_FALSE(data().pending[0].deleted);
}

TEST_F(ScheduleCommands, ASchedulesWithNothingTodayLeavesAtOnce)
{
    edit([](state::Data& d) {
        // Both schedules are stored for day 5 only, so neither blocks anything on Monday.
        d.schedules = {stored_schedule("sat", {{"09:00", "17:00"}}, {5}),
                       stored_schedule("other", {{"09:00", "10:00"}}, {5})};
    });
    // With nothing to keep today, the delete drops the schedule from the list outright and queues
    // a deletion that carries its last data.
    ASSERT_OK(call("delete_schedule", R"({"id":"sat"})"));
    ASSERT_EQ(data().schedules.size(), 1u);
    EXPECT_EQ(data().schedules[0].id, "other");
    ASSERT_EQ(data().pending.size(), 1u);
    EXPECT_TRUE(data().pending[0].deleted);
    EXPECT_EQ(data().pending[0].data,
              state::schedule_to_value(stored_schedule("sat", {{"09:00", "17:00"}}, {5})));

    // An unknown id: success, nothing changes, the Snapshot still comes and is saved.
    size_t events = emitted();
    auto before = data();
    ASSERT_OK(call("delete_schedule", R"({"id":"nope"})"));
    EXPECT_EQ(data().schedules, before.schedules);
    EXPECT_EQ(data().pending, before.pending);
    EXPECT_EQ(emitted(), events + 1);
}

// Berlin's clocks go forward at 02:00 on 29 March 2026 and back at 03:00 on
// 25 October 2026. The kept minutes are local minutes: the block still ends at the
// local time the old version promised.
TEST_F(ScheduleCommands, KeptTimesHoldAcrossAChangeOfTheClocks)
{
    struct Case {
        const char* what;
        const char* now;
        const char* end_before;  // the old window's end, UTC
        const char* tomorrow_start;
    } cases[] = {
        {"clocks forward", "2026-03-29T00:30:00.000Z", "2026-03-29T03:00:00.000Z",
         "2026-03-30T01:30:00.000Z"},
        {"clocks back", "2026-10-24T23:30:00.000Z", "2026-10-25T04:00:00.000Z",
         "2026-10-26T02:30:00.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clocks forward: 00:30Z is 01:30 CET. The old 01:00-05:00 ends at 05:00 CEST, which is
        // 03:00Z, and the next day's 03:30 CEST is 01:30Z. Clocks back: 23:30Z is 01:30 CEST.
        // 05:00 after the change is CET, which is 04:00Z, and the next day's 03:30 CET is 02:30Z.
        pin_now(c.now);
        edit([](state::Data& d) {
            d.schedules = {stored_schedule("s1", {{"01:00", "05:00"}}, {0, 1, 2, 3, 4, 5, 6})};
        });
        // At 01:30 local, shortened to 03:30-04:00.
        ASSERT_OK(call("upsert_schedule", schedule_arg("s1", "every", "[]", {{"03:30", "04:00"}})));
        Instant now = state::clock_now();
        // The window running now must end at the old version's local end, not at the edited 04:00.
        auto running = state::block_window_at(data(), now);
        ASSERT_TRUE(running);
        EXPECT_EQ(state::to_rfc3339(running->end), c.end_before);
        // Searching from that end finds the edited 03:30 start on the following day.
        auto next = state::next_block(data(), running->end);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->starts_at, c.tomorrow_start);
    }
}

// Each case is refused with its own text. The first one also has a bogus preset and day 9, yet its
// error is slots_full, so more than three times is refused before the preset or the days give
// their own errors.
TEST_F(ScheduleCommands, LimitsAndTheirTexts)
{
    struct Case {
        std::string args;
        const char* error;
    } cases[] = {
        {schedule_arg(
             "s", "bogus", "[9]",
             {{"09:00", "10:00"}, {"11:00", "12:00"}, {"13:00", "14:00"}, {"15:00", "16:00"}}),
         "slots_full: A schedule holds up to 3 times. Use Quick block for more."},
        {schedule_arg("s", "every", "[]", {}), "invalid: Add a time."},
        {schedule_arg("s", "Every", "[]", {{"09:00", "10:00"}}),
         "invalid: Days must be every, weekdays, weekends or custom."},
        {schedule_arg("s", "custom", "[]", {{"09:00", "10:00"}}),
         "invalid: Pick at least one day."},
        {schedule_arg("s", "custom", "[1,7]", {{"09:00", "10:00"}}),
         "invalid: Pick at least one day."},
        {schedule_arg("s", "every", "[]", {{"9.00", "10:00"}}),
         "invalid: Times must look like 07:00."},
        {schedule_arg("s", "every", "[]", {{"09:00", "25:00"}}),
         "invalid: Times must look like 07:00."},
        {schedule_arg("s", "every", "[]", {{"24:00", "24:00"}}),
         "invalid: A time must end after it starts."},
        {schedule_arg("s", "every", "[]", {{"10:00", "09:00"}}),
         "invalid: A time must end after it starts."},
        {schedule_arg("s", "every", "[]", {{"09:00", "09:29"}}),
         "invalid: A time lasts at least 30 minutes."},
        {schedule_arg("s", "every", "[]", {{"09:00", "10:30"}, {"10:00", "11:00"}}),
         "invalid: Times in one schedule can't overlap."},
        {schedule_arg("s", "every", "[]", {{"12:00", "13:00"}, {"09:00", "17:00"}}),
         "invalid: Times in one schedule can't overlap."},
        {R"({"schedule":{"id":"s","days_preset":"every","days":[],"slots":[]}})",
         "invalid args `schedule` for command `upsert_schedule`: missing field `updated_at`"},
        {R"({"schedule_id":"s"})",
         "invalid args `schedule` for command `upsert_schedule`: command upsert_schedule missing "
         "required key schedule"},
    };
    // Every call is refused, and none of them stores, queues, emits or saves anything.
    for (const auto& c : cases) EXPECT_EQ(error_of("upsert_schedule", c.args), c.error) << c.args;
    EXPECT_TRUE(data().schedules.empty());
    EXPECT_TRUE(data().pending.empty());
    EXPECT_EQ(emitted(), 0u);
    EXPECT_FALSE(saved());
}

TEST_F(ScheduleCommands, AcceptedSchedulesAreStoredInTheirCanonicalForm)
{
    // One call exercises every normalisation. The blank id gets a fresh 36-character id and the
    // blank name becomes nullopt. The days are deduplicated and sorted, the times are trimmed and
    // 9:00 is padded, and the slot without an id gets one. The slots are sorted by start.
    // today_keeps and removed from the page are dropped, and updated_at is restamped.
    ASSERT_OK(call("upsert_schedule", R"({"schedule":{"id":" ","name":"  ","days_preset":"custom",
        "days":[2,2,0],"slots":[{"id":"b","start":" 10:00","end":"11:00 ","on":false},
        {"start":"9:00","end":"10:00","on":true}],"updated_at":"x",
        "today_keeps":{"date":"2026-03-02","slots":[{"start":"00:00","end":"24:00"}]},
        "removed":true}})"));
    // The "every" preset ignores the given [3] and stores all seven days. 24:00 is kept as an end,
    // and the slots come back sorted by start.
    ASSERT_OK(call("upsert_schedule",
                   schedule_arg("late", "every", "[3]", {{"22:00", "24:00"}, {"09:00", "09:30"}})));
    auto schedules = data().schedules;
    ASSERT_EQ(schedules.size(), 2u);
    const Schedule& first = schedules[0];
    EXPECT_EQ(first.id.size(), 36u);
    EXPECT_EQ(first.name, std::nullopt);
    EXPECT_EQ(first.days, (std::vector<uint8_t>{0, 2}));
    ASSERT_EQ(first.slots.size(), 2u);
    EXPECT_EQ(first.slots[0].start, "09:00");
    EXPECT_EQ(first.slots[0].id.size(), 36u);
    EXPECT_EQ(first.slots[1], (state::ScheduleSlot{"b", "10:00", "11:00", false}));
    EXPECT_FALSE(first.removed);
    EXPECT_EQ(first.today_keeps, std::nullopt);  // whatever the page sent
    EXPECT_NE(first.updated_at, "x");

    const Schedule& late = schedules[1];
    EXPECT_EQ(late.days, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(late.slots[0].start, "09:00");
    EXPECT_EQ(late.slots[1].end, "24:00");

    // Replaced in place, not appended.
    ASSERT_OK(
        call("upsert_schedule", schedule_arg(first.id, "weekends", "[]", {{"08:00", "09:00"}})));
    ASSERT_EQ(data().schedules.size(), 2u);
    EXPECT_EQ(data().schedules[0].id, first.id);
    EXPECT_EQ(data().schedules[0].days, (std::vector<uint8_t>{5, 6}));
}

TEST_F(ScheduleCommands, SwitchingATimeOfAnUnknownScheduleOrTimeChangesNothing)
{
    edit([](state::Data& d) { d.schedules = {stored_schedule("s1", {{"09:00", "17:00"}})}; });
    auto before = data();
    EXPECT_EQ(error_of("set_slot_on", R"({"schedule_id":"s2","slot_id":"t1","on":false})"),
              "invalid: That schedule doesn't exist.");
    EXPECT_EQ(error_of("set_slot_on", R"({"schedule_id":"s1","slot_id":"t9","on":false})"),
              "invalid: That time doesn't exist.");
    EXPECT_EQ(error_of("set_slot_on", R"({"schedule_id":"s1","slot_id":"t1"})"),
              "invalid args `on` for command `set_slot_on`: command set_slot_on missing required "
              "key on");
    // The data is unchanged and no file was written, so a refused set_slot_on touches nothing.
    EXPECT_EQ(data(), before);
    EXPECT_FALSE(saved());
}

}  // namespace
}  // namespace tamsel::commands
