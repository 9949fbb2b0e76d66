/*
 * Tables the time-of-day helpers. parse_hhmm accepts trimmed H:M text up to 24:00, while
 * time_minutes stops at 23:59. A range ending at or before its start runs into the next day.
 * Weekdays are numbered from Monday as 0 to Sunday as 6.
 */
#include "state/time_of_day.hpp"

#include "support/testing.hpp"

namespace tamsel::state {
namespace {

TEST(TimeOfDay, ParseHhmmTable)
{
    // Each result is hours times 60 plus minutes, so "7:5" gives 425. Each part takes one or two
    // digits, surrounding white space is allowed, and signs, seconds and three-digit hours are
    // refused.
    struct Case {
        const char* text;
        std::optional<uint32_t> hhmm;     // parse_hhmm
        std::optional<uint32_t> minutes;  // time_minutes
    } cases[] = {
        {"07:30", 450, 450},
        {"  07:30\t", 450, 450},
        {"7:5", 425, 425},
        {"00:00", 0, 0},
        {"23:59", 1439, 1439},
        {"24:00", 1440, std::nullopt},
        {" 24:00", 1440, std::nullopt},
        {"24:01", std::nullopt, std::nullopt},
        {"23:60", std::nullopt, std::nullopt},
        {"0730", std::nullopt, std::nullopt},
        {"07:30:00", std::nullopt, std::nullopt},
        {"007:30", std::nullopt, std::nullopt},
        {"07:", std::nullopt, std::nullopt},
        {":30", std::nullopt, std::nullopt},
        {"+7:30", std::nullopt, std::nullopt},
        {"9am", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_hhmm(c.text), c.hhmm) << '"' << c.text << '"';
        EXPECT_EQ(time_minutes(c.text), c.minutes) << '"' << c.text << '"';
    }
}

TEST(TimeOfDay, RangeEndingBeforeStartRunsIntoNextDay)
{
    using Range = std::pair<uint32_t, uint32_t>;
    // A wrapped end gains 1440 minutes, so 23:00 to 01:00 gives 1380 and 60 + 1440 = 1500. Equal
    // times give a whole day, from 540 to 1980.
    EXPECT_EQ(time_range_minutes("09:00", "17:30"), (Range{540, 1050}));
    EXPECT_EQ(time_range_minutes("23:00", "01:00"), (Range{1380, 1500}));
    EXPECT_EQ(time_range_minutes("22:00", "02:00"), (Range{1320, 1560}));
    EXPECT_EQ(time_range_minutes("09:00", "09:00"), (Range{540, 1980}));
    EXPECT_EQ(time_range_minutes("09:00", "24:00"), std::nullopt);
    EXPECT_EQ(time_range_minutes("x", "10:00"), std::nullopt);
}

TEST(TimeOfDay, FormatHhmmPadsAndWritesEndOfDay)
{
    EXPECT_EQ(format_hhmm(0), "00:00");
    EXPECT_EQ(format_hhmm(425), "07:05");
    EXPECT_EQ(format_hhmm(1440), "24:00");
}

TEST(TimeOfDay, WeekdayIndexCountsFromMonday)
{
    using namespace date::literals;
    EXPECT_EQ(weekday_index(2026_y / 3 / 2), 0u);  // a Monday
    EXPECT_EQ(weekday_index(2026_y / 3 / 7), 5u);
    EXPECT_EQ(weekday_index(2026_y / 3 / 8), 6u);
}

TEST(TimeOfDay, DaySetLabelTable)
{
    // Day lists are order-free and duplicates count once. Indexes above 6 are dropped, so {7}
    // alone gives empty text rather than "No days".
    struct Case {
        std::vector<uint8_t> days;
        const char* label;
    } cases[] = {
        {{}, "No days"},
        {{6, 5, 5}, "Weekends"},
        {{4, 3, 2, 1, 0}, "Weekdays"},
        {{0, 1, 2, 3, 4, 5, 6, 6}, "Every day"},
        {{2, 0}, "Mon, Wed"},
        {{0, 2, 4}, "Mon, Wed, Fri"},
        {{5, 6, 7}, "Sat, Sun"},
        {{7}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(day_set_label(c.days), c.label);
}

TEST(TimeOfDay, WeekdayNamesKeepListOrderAndSkipUnknownDays)
{
    // Input order and duplicates are kept, and 9, outside 0 to 6, is skipped.
    EXPECT_EQ(weekday_names({6, 0, 9, 0}), (std::vector<std::string>{"Sun", "Mon", "Mon"}));
    EXPECT_TRUE(day_in_list(3, {1, 3}));
    EXPECT_FALSE(day_in_list(2, {1, 3}));
}

}  // namespace
}  // namespace tamsel::state
