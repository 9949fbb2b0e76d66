/*
 * Tests plan_suggestions, which turns a Data's day records and schedules into three suggestions
 * ("usual", "standard", "both") in that order. It also tests the time-text helpers and
 * day_plan_for. The helpers below add kept occurrences a given number of days before a fixed
 * Monday, so the fourteen-day window always covers the same dates. Each test builds a fresh Data,
 * calls plan_suggestions with TODAY, and compares whole Suggestion values or their blocks and why
 * texts. "both" is expected to merge the usual blocks with the 09:00–17:00 work day.
 */
#include "state/planner.hpp"

#include "state/data.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

// Fixed so that every day offset resolves to the same date: day_before(1) is 2026-03-15 and
// day_before(15) is 2026-03-01.
const Day TODAY{date::year{2026}, date::month{3}, date::day{16}};  // a Monday

std::string day_before(int n)
{
    // Works on sys_days, so n=0 gives today and larger n cross month ends correctly.
    return format_day(Day{date::sys_days{TODAY} - date::days{n}});
}

// One kept occurrence of start-end on the day n days before today.
void kept(Data& data, int days_before, const char* start, const char* end, bool was_kept = true)
{
    // Each call appends its own DayRecord holding one occurrence, with zero task counts. Three
    // calls for the same day therefore give three records with one date, which the "one day three
    // times" case expects to count once.
    data.days.push_back(
        DayRecord{day_before(days_before), {BlockOccurrence{"src", start, end, was_kept}}, 0, 0});
}

const Suggestion& usual(const std::vector<Suggestion>& s)
{
    // at() throws if fewer than three suggestions come back, so a short result fails the test
    // instead of reading past the end.
    return s.at(0);
}
const Suggestion& both(const std::vector<Suggestion>& s)
{
    return s.at(2);
}

// Builds the expected block list from start/end text pairs, keeping their order.
std::vector<SuggestionBlock> blocks(std::initializer_list<std::pair<const char*, const char*>> list)
{
    std::vector<SuggestionBlock> out;
    for (const auto& [s, e] : list) out.push_back(SuggestionBlock{s, e});
    return out;
}

// With empty Data, none of the three is learned. "both" spans 06:00–17:00 because the usual
// fallback 06:00–10:00 overlaps the standard 09:00–17:00 and merges with it.
TEST(Planner, NoHistoryNoScheduleGivesTheFallbacks)
{
    Data data;
    auto s = plan_suggestions(data, TODAY);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(
        usual(s),
        (Suggestion{"usual", "Your usual", blocks({{"06:00", "10:00"}}),
                    "Mornings are a good start. I'll learn your usual times as you go.", false}));
    EXPECT_EQ(s[1], (Suggestion{"standard", "Standard work day", blocks({{"09:00", "17:00"}}),
                                "Social media off while you work, 9 to 5.", false}));
    EXPECT_EQ(both(s), (Suggestion{"both", "Both", blocks({{"06:00", "17:00"}}),
                                   "Your usual times plus the work day: 6:00\u201317:00.", false}));
}

TEST(Planner, APairIsLearnedFromThreeDistinctDaysOfTheLastFourteen)
{
    struct Case {
        const char* name;
        std::vector<int> days_before;
        bool learned;
    } cases[] = {
        {"three days", {1, 5, 14}, true},
        {"one day three times", {2, 2, 2}, false},
        {"fifteen days back does not count", {1, 5, 15}, false},
        {"today does not count", {0, 1, 5}, false},
    };
    for (const auto& c : cases) {
        Data data;
        for (int d : c.days_before) kept(data, d, "07:00", "08:00");
        // If this unkept occurrence on day 3 counted, the "fifteen days back" and "today" cases
        // would each reach three distinct days (1, 3, 5) and be learned.
        kept(data, 3, "07:00", "08:00", false);  // ended early: never counts
        auto s = plan_suggestions(data, TODAY);
        EXPECT_EQ(usual(s).learned, c.learned) << c.name;
        EXPECT_EQ(both(s).learned, c.learned) << c.name;
        if (c.learned) {
            // The start and end lose their leading zero (07:00 becomes 7:00) and are joined by an
            // en dash.
            EXPECT_EQ(usual(s).why, "You kept 7:00\u20138:00 on 3 of the last 14 days.");
        }
    }
}

// Candidates are expected to rank by day count, highest first. Only the first four are examined,
// at most two non-overlapping ones are picked, and the picks come out sorted by start.
TEST(Planner, PicksAtMostTwoWithoutOverlapAmongTheFirstFour)
{
    {
        Data data;
        for (int d = 1; d <= 5; ++d) kept(data, d, "06:00", "10:00");
        for (int d = 1; d <= 3; ++d) kept(data, d, "20:00", "23:00");
        auto s = plan_suggestions(data, TODAY);
        EXPECT_EQ(usual(s).blocks, blocks({{"06:00", "10:00"}, {"20:00", "23:00"}}));
        EXPECT_EQ(usual(s).why,
                  "You kept 6:00\u201310:00 and 20:00\u201323:00 on 5 of the last 14 days.");
        // The learned 06:00–10:00 overlaps the work day and merges into 06:00–17:00, while
        // 20:00–23:00 stays separate.
        EXPECT_EQ(both(s).blocks, blocks({{"06:00", "17:00"}, {"20:00", "23:00"}}));
    }
    {
        // The second overlaps the first: the first and the third are picked, sorted by start.
        Data data;
        for (int d = 1; d <= 6; ++d) kept(data, d, "13:00", "15:00");
        // Ranked 6, 5, 4: 13:00–15:00 is taken, 14:00–16:00 overlaps it and is skipped, and
        // 08:00–09:00 is taken.
        for (int d = 1; d <= 5; ++d) kept(data, d, "14:00", "16:00");
        for (int d = 1; d <= 4; ++d) kept(data, d, "08:00", "09:00");
        EXPECT_EQ(usual(plan_suggestions(data, TODAY)).blocks,
                  blocks({{"08:00", "09:00"}, {"13:00", "15:00"}}));
    }
    {
        // The first four overlap one another; the fifth is never examined.
        Data data;
        for (int d = 1; d <= 7; ++d) kept(data, d, "10:00", "14:00");
        for (int d = 1; d <= 6; ++d) kept(data, d, "11:00", "12:00");
        for (int d = 1; d <= 5; ++d) kept(data, d, "13:00", "15:00");
        for (int d = 1; d <= 4; ++d) kept(data, d, "09:00", "10:30");
        // 20:00–21:00 overlaps nothing, but with 3 days it ranks fifth and is left out.
        for (int d = 1; d <= 3; ++d) kept(data, d, "20:00", "21:00");
        EXPECT_EQ(usual(plan_suggestions(data, TODAY)).blocks, blocks({{"10:00", "14:00"}}));
    }
    {
        // Equal counts order by start text.
        Data data;
        for (int d = 1; d <= 3; ++d) kept(data, d, "18:00", "19:00");
        for (int d = 1; d <= 3; ++d) kept(data, d, "07:00", "08:00");
        for (int d = 1; d <= 3; ++d) kept(data, d, "07:00", "07:30");
        auto s = plan_suggestions(data, TODAY);
        // 07:00–07:30 was added after 07:00–08:00 yet is the one picked, so the tie between them
        // is not settled by insertion order.
        EXPECT_EQ(usual(s).blocks, blocks({{"07:00", "07:30"}, {"18:00", "19:00"}}));
    }
    {
        // An unparsable first pick keeps every later candidate out, and the merge skips it.
        Data data;
        for (int d = 1; d <= 4; ++d) kept(data, d, "9am", "10am");
        for (int d = 1; d <= 3; ++d) kept(data, d, "07:00", "08:00");
        auto s = plan_suggestions(data, TODAY);
        // 07:00–08:00 does not overlap 9am–10am as clock times, yet it is still expected to be
        // left out.
        EXPECT_EQ(usual(s).blocks, blocks({{"9am", "10am"}}));
        EXPECT_EQ(both(s).blocks, blocks({{"09:00", "17:00"}}));
    }
}

TEST(Planner, BothMergesAcrossMidnightAndWritesClockTimes)
{
    Data data;
    for (int d = 1; d <= 3; ++d) kept(data, d, "22:00", "01:00");
    auto s = plan_suggestions(data, TODAY);
    // The block that crosses midnight stays its own block after the work day instead of being
    // merged into it.
    EXPECT_EQ(both(s).blocks, blocks({{"09:00", "17:00"}, {"22:00", "01:00"}}));
    EXPECT_EQ(both(s).why,
              "Your usual times plus the work day: 9:00\u201317:00 and 22:00\u20131:00.");
}

TEST(Planner, FallsBackToTodaysScheduleWindows)
{
    Data data;
    auto schedule = [](std::string id, std::vector<ScheduleSlot> slots) {
        // Every day of the week is listed, so the slots apply on TODAY.
        return Schedule{std::move(id),    std::nullopt, "every", {0, 1, 2, 3, 4, 5, 6},
                        std::move(slots), std::nullopt, false,   ""};
    };
    // Both schedules have 08:00–09:00, yet the expected blocks hold it once, so equal windows from
    // different schedules merge.
    data.schedules = {schedule("a", {{"", "22:00", "24:00", true}, {"", "08:00", "09:00", true}}),
                      schedule("b", {{"", "08:00", "09:00", true}})};
    // One day is below the three needed, so usual falls back to the schedule windows instead of
    // the 06:00 morning default.
    kept(data, 1, "22:00", "23:59");  // too few days to be learned
    auto s = plan_suggestions(data, TODAY);
    EXPECT_FALSE(usual(s).learned);
    // The slot ending at 24:00 is written back as 00:00.
    EXPECT_EQ(usual(s).blocks, blocks({{"08:00", "09:00"}, {"22:00", "00:00"}}));
    EXPECT_EQ(usual(s).why, "From your schedule: 8:00\u20139:00 and 22:00\u20130:00.");
    // 08:00–09:00 touches the 09:00 start of the work day and merges into 08:00–17:00.
    EXPECT_EQ(both(s).blocks, blocks({{"08:00", "17:00"}, {"22:00", "00:00"}}));
}

TEST(Planner, TimeTexts)
{
    // Minutes past a day wrap: 1500 = 1440 + 60 gives 01:00, and 545 = 9·60 + 5 gives 09:05.
    EXPECT_EQ(minute_of_day_text(1500), "01:00");
    EXPECT_EQ(minute_of_day_text(1440), "00:00");
    EXPECT_EQ(minute_of_day_text(545), "09:05");
    // short_time drops only a leading zero of the hour: 00:30 becomes 0:30 and 17:00 is unchanged.
    EXPECT_EQ(short_time("09:00"), "9:00");
    EXPECT_EQ(short_time("00:30"), "0:30");
    EXPECT_EQ(short_time("17:00"), "17:00");
    EXPECT_EQ(join_blocks({}), "");
}

TEST(Planner, DayPlanOfTodayMatchesTheDateTextExactly)
{
    Data data;
    // "2026-3-16" names the same date but must not match. The second and third entries both match,
    // and the expected skipped=true shows the first exact match is returned.
    data.day_plans = {DayPlan{"2026-3-16", "2026-03-16T07:00:00.000Z", false},
                      DayPlan{"2026-03-16", std::nullopt, true},
                      DayPlan{"2026-03-16", "2026-03-16T08:00:00.000Z", false}};
    auto plan = day_plan_for(data, format_day(TODAY));
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->skipped);
    // No entry has this date, so the result is empty.
    EXPECT_FALSE(day_plan_for(data, "2026-03-17"));
}

}  // namespace
}  // namespace tamsel::state
