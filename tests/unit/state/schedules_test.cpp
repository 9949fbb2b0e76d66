/*
 * Tests schedule_windows, which turns a schedule's enabled slots on its weekdays, plus a
 * today_keeps list on its own date, into sorted, merged minute windows from local midnight
 * (09:00–17:00 is {540, 1020}). Tests window_instant and DayInstants, which map a day and minute
 * to an instant in the process's time zone across offset changes. Also tests schedule_block_id and
 * schedule_day_ranges. Tests that depend on the zone set it with ScopedTimeZone for their own
 * scope.
 */
#include "state/schedules.hpp"

#include <fmt/format.h>

#include "state/time_of_day.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

using namespace date::literals;
using Windows = std::vector<MinuteWindow>;

// With days {0..4} matching MONDAY and not SATURDAY, day 0 is Monday.
constexpr Day MONDAY = 2026_y / 3 / 2;
constexpr Day SATURDAY = 2026_y / 3 / 7;

Schedule weekday_schedule()
{
    Schedule s;
    s.id = "s1";
    s.days_preset = "weekdays";
    s.days = {0, 1, 2, 3, 4};
    // Slot c is off and adds nothing. Slots a and b touch at 12:00 and merge into a single window,
    // 540–1020.
    s.slots = {{"a", "09:00", "12:00", true},
               {"b", "12:00", "17:00", true},
               {"c", "18:00", "19:00", false}};
    return s;
}

Schedule with_slots(std::vector<ScheduleSlot> slots)
{
    Schedule s;
    s.id = "s";
    s.days = {0, 1, 2, 3, 4, 5, 6};
    s.slots = std::move(slots);
    return s;
}

Instant at(const char* text)
{
    // The parse result is dereferenced without a check.
    return *parse_instant(text);
}

TEST(ScheduleWindows, SlotsOnTheScheduledDaysMerge)
{
    auto s = weekday_schedule();
    EXPECT_EQ(schedule_windows(s, MONDAY), (Windows{{540, 1020}}));
    EXPECT_EQ(schedule_windows(s, SATURDAY), Windows{});
}

TEST(ScheduleWindows, TodayKeepsBlockOnlyOnTheirDateEvenWhenRemoved)
{
    auto s = weekday_schedule();
    s.today_keeps = TodayKeeps{"2026-03-07", {{"08:00", "10:00"}}};
    // The kept range counts on its date even though Saturday is not a scheduled day: 08:00–10:00
    // gives 480–600.
    EXPECT_EQ(schedule_windows(s, SATURDAY), (Windows{{480, 600}}));
    // A week later the kept range no longer applies, and Saturday has no slots.
    EXPECT_EQ(schedule_windows(s, 2026_y / 3 / 14), Windows{});

    // Removed: the weekly slots stop, the kept ranges still count on their date.
    s.removed = true;
    s.today_keeps = TodayKeeps{"2026-03-02", {{"16:00", "18:00"}}};
    // Removed, so the Monday slots 540–1020 stop; only the kept 16:00–18:00, 960–1080, remains.
    EXPECT_EQ(schedule_windows(s, MONDAY), (Windows{{960, 1080}}));
    s.today_keeps.reset();
    EXPECT_EQ(schedule_windows(s, MONDAY), Windows{});
}

TEST(ScheduleWindows, SlotTable)
{
    struct Case {
        const char* what;
        std::vector<ScheduleSlot> slots;
        Windows windows;
    } cases[] = {
        {"to end of day", {{"", "22:00", "24:00", true}}, {{1320, 1440}}},
        {"end before start", {{"", "20:00", "08:00", true}}, {}},
        {"empty slot", {{"", "10:00", "10:00", true}}, {}},
        {"unreadable ignored",
         {{"", "9am", "10:00", true}, {"", "11:00", "12:00", true}},
         {{660, 720}}},
        {"touching merge",
         {{"", "10:00", "11:00", true}, {"", "11:00", "12:00", true}},
         {{600, 720}}},
        {"unsorted overlap",
         {{"", "13:00", "15:00", true}, {"", "08:00", "09:00", true}, {"", "12:00", "14:00", true}},
         {{480, 540}, {720, 900}}},
        {"contained", {{"", "08:00", "18:00", true}, {"", "09:00", "10:00", true}}, {{480, 1080}}},
        {"gap of a minute",
         {{"", "08:00", "09:00", true}, {"", "09:01", "10:00", true}},
         {{480, 540}, {541, 600}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(schedule_windows(with_slots(c.slots), MONDAY), c.windows) << c.what;
}

TEST(ScheduleWindows, DaysAboveSixNeverMatch)
{
    auto s = weekday_schedule();
    // No weekday index matches, so each of the seven days gives no window.
    s.days = {7, 8};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(schedule_windows(s, Day{date::sys_days{MONDAY} + date::days{i}}), Windows{});
}

TEST(WindowInstant, BerlinAcrossClockChanges)
{
    testing::ScopedTimeZone zone("Europe/Berlin");
    struct Case {
        Day day;
        uint32_t minute;
        const char* utc;
    } cases[] = {
        {2026_y / 3 / 2, 540, "2026-03-02T08:00:00.000Z"},
        {2026_y / 3 / 2, 1440, "2026-03-02T23:00:00.000Z"},  // midnight starting the 3rd
        // Spring: 02:00-03:00 does not exist; a skipped time moves one hour on.
        {2026_y / 3 / 29, 60, "2026-03-29T00:00:00.000Z"},
        {2026_y / 3 / 29, 120, "2026-03-29T01:00:00.000Z"},
        {2026_y / 3 / 29, 150, "2026-03-29T01:30:00.000Z"},
        {2026_y / 3 / 29, 180, "2026-03-29T01:00:00.000Z"},
        {2026_y / 3 / 29, 1440, "2026-03-29T22:00:00.000Z"},
        // Autumn: 02:00-03:00 happens twice; the first one counts.
        {2026_y / 10 / 25, 0, "2026-10-24T22:00:00.000Z"},
        {2026_y / 10 / 25, 150, "2026-10-25T00:30:00.000Z"},
        {2026_y / 10 / 25, 180, "2026-10-25T02:00:00.000Z"},
        {2026_y / 10 / 24, 1440, "2026-10-24T22:00:00.000Z"},
        {2026_y / 10 / 25, 1440, "2026-10-25T23:00:00.000Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_rfc3339(window_instant(c.day, c.minute)), c.utc)
            << format_day(c.day) << " minute " << c.minute;
}

TEST(WindowInstant, TimeInASkippedDayIsReadAsUtc)
{
    // Apia went from UTC-10 to UTC+14 at the end of 2011-12-29: the 30th never happened there,
    // so neither noon nor an hour later exists.
    testing::ScopedTimeZone zone("Pacific/Apia");
    // Local noon never happened on that day, so the minute is read as UTC.
    EXPECT_EQ(to_rfc3339(window_instant(2011_y / 12 / 30, 720)), "2011-12-30T12:00:00.000Z");
    // The 31st exists and is read at the new +14 offset.
    EXPECT_EQ(window_instant(2011_y / 12 / 31, 0), at("2011-12-31T00:00:00+14:00"));
}

// The day's instants read as window_instant's for every minute of two days and
// beyond: on days of a change of offset (forward, back, by half an hour, a whole
// day skipped) and on days near one, where looking the zone up once would be wrong.
TEST(WindowInstant, DayInstantsReadAsWindowInstantForEveryMinute)
{
    struct Case {
        const char* zone;
        Day day;
    };
    const Case cases[] = {
        {"UTC", 2026_y / 3 / 2},
        {"Europe/Berlin", 2026_y / 3 / 29},
        {"Europe/Berlin", 2026_y / 3 / 27},
        {"Europe/Berlin", 2026_y / 3 / 31},
        {"Europe/Berlin", 2026_y / 10 / 25},
        {"Europe/Berlin", 2026_y / 10 / 23},
        {"America/New_York", 2026_y / 3 / 7},
        {"America/New_York", 2026_y / 11 / 1},
        {"Australia/Lord_Howe", 2026_y / 4 / 5},
        {"Australia/Lord_Howe", 2026_y / 10 / 3},
        {"Pacific/Apia", 2011_y / 12 / 28},
        {"Pacific/Apia", 2011_y / 12 / 30},
        {"Pacific/Apia", 2011_y / 12 / 31},
    };
    for (const auto& c : cases) {
        testing::ScopedTimeZone zone(c.zone);
        const DayInstants instants(c.day);
        // Runs to three whole days inclusive, so DayInstants must also answer correctly past its
        // own day. An ASSERT ends the test at the first mismatch.
        for (uint32_t minute = 0; minute <= 3 * MINUTES_PER_DAY; ++minute) {
            ASSERT_EQ(instants.at(minute), window_instant(c.day, minute))
                << c.zone << " " << format_day(c.day) << " minute " << minute;
        }
    }
}

TEST(Schedules, BlockIdNamesScheduleStartAndDate)
{
    // The id joins the schedule id, the HH:MM of the minute and the date with colons.
    EXPECT_EQ(schedule_block_id("s1", 540, MONDAY), "s1:09:00:2026-03-02");
    EXPECT_EQ(schedule_block_id("s1", 0, 2026_y / 12 / 31), "s1:00:00:2026-12-31");
    // The id is put together by hand; it reads as the formatted one for every
    // width of hour and year, a long schedule id and an empty one.
    const std::string long_id = "0b6a2f4e-8c1d-4e7a-9f3b-5d2c8e1a7b90";
    struct Case {
        std::string_view schedule_id;
        uint32_t minute;
        Day day;
    };
    // Covers an hour past 24 (6000 minutes gives 100), years below 1000, above 9999 and below
    // zero, all against fmt's zero padding.
    const Case cases[] = {
        {long_id, 1439, 2026_y / 1 / 9},     {"", 61, 2026_y / 10 / 10},
        {"s", 6000, 2026_y / 2 / 28},        {"s", 600, date::year{7} / 3 / 4},
        {"s", 9, date::year{12345} / 5 / 6}, {"s", 59, date::year{-3} / 7 / 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            schedule_block_id(c.schedule_id, c.minute, c.day),
            fmt::format("{}:{:02}:{:02}:{:04}-{:02}-{:02}", c.schedule_id, c.minute / 60,
                        c.minute % 60, static_cast<int>(c.day.year()),
                        static_cast<unsigned>(c.day.month()), static_cast<unsigned>(c.day.day())));
}

TEST(Schedules, DayRangesListEverySchedulesWindowsEndOfDayAsMidnight)
{
    auto a = weekday_schedule();
    auto b = with_slots({{"", "22:00", "24:00", true}, {"", "06:00", "07:00", true}});
    // Schedule a's Monday window comes first, then b's windows sorted by start even though b lists
    // 22:00 first. 24:00 is shown as 00:00.
    auto ranges = schedule_day_ranges({a, b}, MONDAY);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(ranges, (Pairs{{"09:00", "17:00"}, {"06:00", "07:00"}, {"22:00", "00:00"}}));
    // On Saturday, a has no days and no keeps, so no ranges are listed.
    EXPECT_EQ(schedule_day_ranges({a}, SATURDAY), Pairs{});
}

}  // namespace
}  // namespace tamsel::state
