/*
 * Tests when an alarm is due and how ring_alarms records what it rang. Each test pins the process
 * time zone with ScopedTimeZone, so local times, weekdays and dates follow that zone. alarm_due
 * takes an alarm and an instant. ring_alarms changes data.fired as well as returning the alarms it
 * rang, so calls made one after another on the same Data depend on each other.
 */
#include "state/alarms.hpp"

#include "state/data.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

// 2026-03-02 is a Monday; Berlin is UTC+1 then.
Instant local(const char* time)
{
    // Dereferences the parse without a check, so every time passed in must be a valid local clock
    // time.
    return *parse_instant(std::string("2026-03-02T") + time + "+01:00");
}

// Weekday 0 is Monday in these tests: {0} is due on 2026-03-02 and {1, 2} is not. The empty
// default was due on that Monday.
Alarm alarm(std::string id, std::string time, std::vector<uint8_t> days = {}, bool enabled = true)
{
    return Alarm{std::move(id), "Wake",       std::move(time), std::move(days),
                 "Glass",       std::nullopt, enabled,         "t"};
}

TEST(Alarms, DueTable)
{
    testing::ScopedTimeZone zone("Europe/Berlin");
    // The table shows that due means inside the alarm's minute, from 07:00:00 up to 07:01:00
    // exclusive. A time not written exactly as zero-padded "HH:MM", such as "7:00" or " 07:00", is
    // never due.
    struct Case {
        Alarm a;
        const char* now;
        bool due;
    } cases[] = {
        {alarm("a", "07:00"), "07:00:00", true},
        {alarm("a", "07:00"), "07:00:59.999", true},
        {alarm("a", "07:00"), "07:01:00", false},
        {alarm("a", "07:00"), "06:59:59", false},
        {alarm("a", "7:00"), "07:00:00", false},
        {alarm("a", " 07:00"), "07:00:00", false},
        {alarm("a", "07:00", {0}), "07:00:00", true},
        {alarm("a", "07:00", {1, 2}), "07:00:00", false},
        {alarm("a", "07:00", {}, false), "07:00:00", false},
        {alarm("a", "00:00"), "00:00:30", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alarm_due(c.a, local(c.now)), c.due) << c.a.time << " at " << c.now;
}

TEST(Alarms, RingOncePerLocalDate)
{
    testing::ScopedTimeZone zone("Europe/Berlin");
    Data data;
    data.alarms = {alarm("a", "07:00"), alarm("b", "07:00", {3}), alarm("c", "07:00")};

    // "b" is set for weekday 3 and is skipped on a Monday. The rung alarms come back in list
    // order. Each ring is stored in fired under "alarm:<id>:<local date>", with the date as its
    // value.
    auto rung = ring_alarms(data, local("07:00:00"));
    ASSERT_EQ(rung.size(), 2u);
    EXPECT_EQ(rung[0].id, "a");
    EXPECT_EQ(rung[1].id, "c");
    EXPECT_EQ(data.fired.at("alarm:a:2026-03-02"), "2026-03-02");

    // The key for the 2nd is already stored, so a later second in the same minute rings nothing.
    EXPECT_TRUE(ring_alarms(data, local("07:00:30")).empty());
    // Clock set back, or the alarm edited under the same id: still no second ring.
    data.alarms[0].label = "Edited";
    EXPECT_TRUE(ring_alarms(data, local("06:59:00")).empty());
    EXPECT_TRUE(ring_alarms(data, local("07:00:00")).empty());

    // A new local date gives new keys, so "a" and "c" ring again.
    auto tomorrow = *parse_instant("2026-03-03T07:00:10+01:00");
    EXPECT_EQ(ring_alarms(data, tomorrow).size(), 2u);
    EXPECT_TRUE(data.fired.count("alarm:c:2026-03-03"));
}

TEST(Alarms, LocalTimeFollowsTheZone)
{
    testing::ScopedTimeZone zone("America/New_York");
    // 12:00 UTC is 07:00 in New York in March before its clock change.
    EXPECT_TRUE(alarm_due(alarm("a", "07:00"), *parse_instant("2026-03-02T12:00:00Z")));
    // 03:00Z on the 3rd is 22:00 on the 2nd in New York (UTC-5), so the key carries the local
    // date, not the UTC one.
    EXPECT_EQ(alarm_fired_key("a", local_day(*parse_instant("2026-03-03T03:00:00Z"))),
              "alarm:a:2026-03-02");
}

}  // namespace
}  // namespace tamsel::state
