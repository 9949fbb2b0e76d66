// Adding, replacing and removing alarms.

#include "commands/alarm_commands.hpp"

#include <fmt/format.h>

#include "unit/commands/command_fixture.hpp"

namespace tamsel::commands {
namespace {

// The doubled braces are fmt escapes for literal JSON braces. days and block_minutes are inserted
// unquoted, so a caller can pass a JSON array, a number or null.
std::string alarm_arg(std::string_view id, std::string_view time, std::string_view days,
                      std::string_view block_minutes = "null")
{
    return fmt::format(
        R"({{"alarm":{{"id":"{}","label":"Wake","time":"{}","days":{},"sound":"Glass",)"
        R"("block_minutes":{},"enabled":true,"updated_at":""}}}})",
        id, time, days, block_minutes);
}

class AlarmCommands : public CommandFixture {
protected:
    // With the clock pinned, updated_at stamps start with a known minute and can be compared.
    void SetUp() override { pin_now("2026-03-02T10:00:00.000Z"); }
};

TEST_F(AlarmCommands, LimitsAndTheirTexts)
{
    const std::string bad_time = "invalid: Alarm time must look like 07:00.";
    const std::string bad_day = "invalid: Days run from 0 (Monday) to 6 (Sunday).";
    const std::string bad_block = "invalid: A block lasts 5 minutes to 12 hours.";
    struct Case {
        std::string args;
        std::string error;
    } cases[] = {
        {alarm_arg("a", "24:00", "[]"), bad_time},
        {alarm_arg("a", "7.30", "[]"), bad_time},
        {alarm_arg("a", "07:60", "[]"), bad_time},
        {alarm_arg("a", "7.30", "[7]"), bad_time},  // the time is checked first
        {alarm_arg("a", "07:00", "[0,7]"), bad_day},
        {alarm_arg("a", "07:00", "[]", "4"), bad_block},
        {alarm_arg("a", "07:00", "[]", "721"), bad_block},
        {alarm_arg("a", "07:00", "[256]"),
         "invalid args `alarm` for command `upsert_alarm`: invalid value: integer `256`, expected "
         "u8 (at days[0])"},
        {R"({"alarm":{"id":"a","time":"07:00"}})",
         "invalid args `alarm` for command `upsert_alarm`: missing field `label`"},
    };
    // Each case must fail with its exact text, and the order of checks is visible here. A bad time
    // wins over a bad day. 256 fails while being read as u8, before the day range is checked. A
    // missing label fails as a missing field.
    for (const auto& c : cases) EXPECT_EQ(error_of("upsert_alarm", c.args), c.error) << c.args;
    EXPECT_TRUE(data().alarms.empty());
    // No case stores an alarm or writes the state file.
    EXPECT_FALSE(saved());
}

TEST_F(AlarmCommands, StoredWithSortedDaysAndTheTimeAsSent)
{
    for (const char* minutes : {"5", "720", "null"})
        ASSERT_OK(call("upsert_alarm", alarm_arg(minutes, " 7:00 ", "[6,0,6]", minutes)));
    auto alarms = data().alarms;
    ASSERT_EQ(alarms.size(), 3u);
    // The time is stored untrimmed, spaces included. The days [6,0,6] come back sorted with the
    // duplicate removed.
    EXPECT_EQ(alarms[0].time, " 7:00 ");
    EXPECT_EQ(alarms[0].days, (std::vector<uint8_t>{0, 6}));
    EXPECT_EQ(alarms[0].block_minutes, 5u);
    EXPECT_EQ(alarms[2].block_minutes, std::nullopt);
    EXPECT_EQ(alarms[0].updated_at.substr(0, 16), "2026-03-02T10:00");
    // Each upsert queues one pending change carrying the alarm's stored form.
    ASSERT_EQ(data().pending.size(), 3u);
    EXPECT_EQ(data().pending[0].data, state::alarm_to_value(alarms[0]));

    // Replaced in place; an empty day list stays empty (every day).
    ASSERT_OK(call("upsert_alarm", alarm_arg("5", "08:15", "[]")));
    // Upserting id "5" again replaces the first alarm in place. The pending count stays at 3
    // because a newer change for an alarm takes the place of its earlier one.
    alarms = data().alarms;
    ASSERT_EQ(alarms.size(), 3u);
    EXPECT_EQ(alarms[0].id, "5");
    EXPECT_EQ(alarms[0].time, "08:15");
    EXPECT_TRUE(alarms[0].days.empty());
    EXPECT_EQ(data().pending.size(), 3u);  // one change per alarm
}

TEST_F(AlarmCommands, DeleteQueuesTheLastFormOrNothing)
{
    ASSERT_OK(call("upsert_alarm", alarm_arg("a", "07:00", "[1]")));
    auto stored = data().alarms.at(0);
    // Deleting an unknown id succeeds and changes neither the alarms nor the queue.
    ASSERT_OK(call("delete_alarm", R"({"id":"nope"})"));
    EXPECT_EQ(data().alarms.size(), 1u);
    EXPECT_EQ(data().pending.size(), 1u);
    EXPECT_FALSE(data().pending[0].deleted);

    ASSERT_OK(call("delete_alarm", R"({"id":"a"})"));
    EXPECT_TRUE(data().alarms.empty());
    ASSERT_EQ(data().pending.size(), 1u);
    // The queued upsert for "a" becomes a deletion that carries the alarm as it was last stored.
    EXPECT_TRUE(data().pending[0].deleted);
    EXPECT_EQ(data().pending[0].data, state::alarm_to_value(stored));
}

}  // namespace
}  // namespace tamsel::commands
