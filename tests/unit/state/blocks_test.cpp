/*
 * Tests how locks and schedule slots turn into block windows. Each lock or slot becomes an entry
 * with a start, an end and an optional release. Entries that overlap or touch merge into one
 * stretch. A block end, or a broken lock, cuts an entry short or removes it. The fixture pins
 * Berlin time and fills a Data with helper calls. The free functions read that data: block_windows
 * lists the stretches around an instant, block_window_at finds the stretch in force, next_block
 * finds the coming one, and the release, label and active-entry helpers work on a stretch's
 * entries. The last test checks that block_windows_with_lock, which updates a window list for one
 * appended lock, agrees with block_windows run afresh.
 */
#include "state/blocks.hpp"

#include "state/data.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

// Every instant below is Berlin winter time (UTC+1) unless it says otherwise; 2026-03-02 is a
// Monday, and schedules block on Mondays only unless they say otherwise.
const std::vector<uint8_t> EVERY_DAY = {0, 1, 2, 3, 4, 5, 6};

// Each test gets a new fixture with the Berlin zone and an empty Data, so helper calls made in one
// test do not carry over to another.
class Blocks : public ::testing::Test {
protected:
    testing::ScopedTimeZone zone_{"Europe/Berlin"};
    Data data_;

    // Gives an instant on Monday 2026-03-02 at a Berlin winter clock time (UTC+1).
    static Instant at(const std::string& local_time)
    {
        return *parse_instant("2026-03-02T" + local_time + "+01:00");
    }
    // Gives the same instant written as RFC 3339 UTC text, the form used by block ends, broken_at
    // and the expected NextBlock and ActiveBlock values.
    static std::string utc(const std::string& local_time) { return to_rfc3339(at(local_time)); }

    // Adds a lock on 2026-03-02 with a +01:00 offset and no broken_at. The kind defaults to
    // "quick".
    void add_lock(const std::string& id, const std::string& start, const std::string& end,
                  std::string kind = "quick")
    {
        data_.locks.push_back(Lock{id, std::move(kind), "2026-03-02T" + start + "+01:00",
                                   "2026-03-02T" + end + "+01:00", std::nullopt, "x"});
    }
    // Weekdays default to {0}, which is Monday. The added schedule is returned so a caller can
    // change it after adding it.
    Schedule& add_schedule(const std::string& id, std::optional<std::string> name,
                           std::vector<ScheduleSlot> slots, std::vector<uint8_t> days = {0})
    {
        data_.schedules.push_back(Schedule{id, std::move(name), "custom", std::move(days),
                                           std::move(slots), std::nullopt, false, "x"});
        return data_.schedules.edit().back();
    }
    // Only the source id and wait_until differ between block ends. In the tests below, the block
    // end added last for an id decides that id's release.
    void add_block_end(const std::string& source_id, const std::string& wait_until)
    {
        data_.block_ends.push_back(BlockEnd{"e", source_id, "", 100, "x", wait_until, ""});
    }
};

// The lock ends at 10:30 exactly where the slot starts, so the two merge into one stretch from
// 10:00 to 12:00. A schedule entry's id is "<schedule>:<slot start>:<date>".
TEST_F(Blocks, TouchingLockAndScheduleWindowFormOneStretch)
{
    add_lock("q1", "10:00:00", "10:30:00");
    add_schedule("s1", "Deep work", {{"", "10:30", "12:00", true}});

    auto windows = block_windows(data_, at("09:00:00"));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].start, at("10:00:00"));
    EXPECT_EQ(windows[0].end, at("12:00:00"));
    ASSERT_EQ(windows[0].entries.size(), 2u);
    EXPECT_EQ(windows[0].entries[1].source_id, "s1:10:30:2026-03-02");
    EXPECT_EQ(windows[0].entries[1].kind, "schedule");

    // The label puts the schedule name first, then the lock's "Quick block", joined by " + ".
    auto next = next_block(data_, at("09:00:00"));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, (NextBlock{"Deep work + Quick block", utc("10:00:00"), utc("12:00:00")}));
    // The stretch holds from its start up to its end exclusive: 10:00:00 is inside, 12:00:00 is
    // not.
    EXPECT_FALSE(block_window_at(data_, at("09:59:59")));
    EXPECT_TRUE(block_window_at(data_, at("10:00:00")));
    EXPECT_TRUE(block_window_at(data_, at("11:59:59")));
    EXPECT_FALSE(block_window_at(data_, at("12:00:00")));
}

TEST_F(Blocks, GapOfAMinuteKeepsTwoStretches)
{
    // The one-minute gap between 10:30 and 10:31 keeps the two locks in separate stretches. Inside
    // the gap no stretch is in force, and next_block finds the focus lock.
    add_lock("q1", "10:00:00", "10:30:00");
    add_lock("q2", "10:31:00", "11:00:00", "focus");
    ASSERT_EQ(block_windows(data_, at("09:00:00")).size(), 2u);
    EXPECT_FALSE(block_window_at(data_, at("10:30:30")));
    auto next = next_block(data_, at("10:30:30"));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, (NextBlock{"Focus", utc("10:31:00"), utc("11:00:00")}));
}

TEST_F(Blocks, ScheduleLabels)
{
    // A schedule with no name, or a blank one, is labelled by its weekdays: {5, 6} gives
    // "Weekends" and {0, 2, 4} gives "Mon, Wed, Fri". A name is trimmed.
    add_schedule("a", std::nullopt, {{"", "08:00", "09:00", true}}, {5, 6});
    add_schedule("b", "   ", {{"", "10:00", "11:00", true}}, {0, 2, 4});
    add_schedule("c", "  Morning  ", {{"", "12:00", "13:00", true}}, {0});
    // The windows come in start order, so Sunday's slot from "a" comes first.
    auto windows = block_windows(data_, at("07:00:00"));
    std::vector<std::string> labels;
    for (const auto& w : windows)
        for (const auto& e : w.entries) labels.push_back(e.label);
    // The 2nd of March is a Monday; "a" blocked on the Sunday before, which is still listed.
    EXPECT_EQ(labels, (std::vector<std::string>{"Weekends", "Mon, Wed, Fri", "Morning"}));
}

TEST_F(Blocks, WindowsAcrossMidnightComeFromYesterdayAndTomorrow)
{
    // A slot ending at "24:00" ends at midnight of the next day.
    add_schedule("late", "Late", {{"", "22:00", "24:00", true}}, EVERY_DAY);
    auto windows = block_windows(data_, at("08:00:00"));
    ASSERT_FALSE(windows.empty());
    // Yesterday's 22:00-24:00 ended at today's midnight and is still listed.
    EXPECT_EQ(windows[0].start, *parse_instant("2026-03-01T22:00:00+01:00"));
    EXPECT_EQ(windows[0].end, at("00:00:00"));
    EXPECT_EQ(windows[0].entries[0].source_id, "late:22:00:2026-03-01");

    data_.schedules.clear();
    add_schedule("eve", "Evening", {{"", "23:00", "24:00", true}, {"", "00:00", "02:00", true}},
                 EVERY_DAY);
    // Tonight's 23:00-24:00 touches tomorrow's 00:00-02:00, so the two merge into one stretch
    // across midnight.
    auto stretch = block_window_at(data_, at("23:30:00"));
    ASSERT_TRUE(stretch);
    EXPECT_EQ(stretch->start, at("23:00:00"));
    EXPECT_EQ(stretch->end, *parse_instant("2026-03-03T02:00:00+01:00"));
    EXPECT_EQ(stretch->entries.size(), 2u);
}

TEST_F(Blocks, NightWindowOverAutumnClockChangeLastsItsRealLength)
{
    // Berlin leaves summer time on 2026-10-25, when 03:00 becomes 02:00. Local 01:00 (UTC+2) is
    // 23:00Z and local 04:00 (UTC+1) is 03:00Z, so the slot lasts four real hours.
    add_schedule("n", "Night", {{"", "01:00", "04:00", true}}, EVERY_DAY);
    auto stretch = block_window_at(data_, *parse_instant("2026-10-25T01:30:00Z"));
    ASSERT_TRUE(stretch);
    EXPECT_EQ(to_rfc3339(stretch->start), "2026-10-24T23:00:00.000Z");
    EXPECT_EQ(to_rfc3339(stretch->end), "2026-10-25T03:00:00.000Z");
}

TEST_F(Blocks, ReleasesCutEntriesShort)
{
    add_schedule("s1", "Work", {{"", "09:00", "17:00", true}});
    const std::string id = "s1:09:00:2026-03-02";

    // A release inside the slot ends the stretch at the release time.
    add_block_end(id, utc("11:05:00"));
    auto windows = block_windows(data_, at("10:00:00"));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].end, at("11:05:00"));
    EXPECT_EQ(windows[0].entries[0].release, at("11:05:00"));
    EXPECT_EQ(stretch_release_at(windows[0].entries), at("11:05:00"));

    // The newest block end decides, even when it is later than an older one.
    add_block_end(id, utc("12:00:00"));
    EXPECT_EQ(block_release_at(data_, id), at("12:00:00"));
    EXPECT_EQ(block_windows(data_, at("10:00:00")).at(0).end, at("12:00:00"));

    // Released before it began: the block disappears.
    add_block_end(id, utc("08:00:00"));
    EXPECT_TRUE(block_windows(data_, at("10:00:00")).empty());

    // The newest one decides even when its time does not read.
    add_block_end(id, "soon");
    EXPECT_EQ(block_release_at(data_, id), std::nullopt);
    EXPECT_EQ(block_windows(data_, at("10:00:00")).at(0).end, at("17:00:00"));
}

TEST_F(Blocks, BrokenLockIsReleasedFiveMinutesLater)
{
    // broken_at is 10:12, and the lock is released five minutes later, at 10:17. From 10:17 no
    // stretch is in force.
    add_lock("q1", "10:00:00", "11:00:00");
    data_.locks.edit()[0].broken_at = utc("10:12:00");
    EXPECT_EQ(block_release_at(data_, "q1"), at("10:17:00"));
    auto stretch = block_window_at(data_, at("10:15:00"));
    ASSERT_TRUE(stretch);
    EXPECT_EQ(stretch->end, at("10:17:00"));
    EXPECT_FALSE(block_window_at(data_, at("10:17:00")));

    // A block end for the same id wins over broken_at.
    add_block_end("q1", utc("10:40:00"));
    EXPECT_EQ(block_release_at(data_, "q1"), at("10:40:00"));
    EXPECT_EQ(block_window_at(data_, at("10:15:00"))->end, at("10:40:00"));
    EXPECT_EQ(block_release_at(data_, "nobody"), std::nullopt);
}

TEST_F(Blocks, StretchIsReleasedOnlyWhenEveryEntryIs)
{
    // The two locks overlap and form one stretch, but only q1 is released.
    add_lock("q1", "10:00:00", "11:00:00");
    add_lock("q2", "10:30:00", "12:00:00");
    add_block_end("q1", utc("10:45:00"));
    auto stretch = block_window_at(data_, at("10:40:00"));
    ASSERT_TRUE(stretch);
    EXPECT_EQ(stretch_release_at(stretch->entries), std::nullopt);

    // Once q2 is released too, the stretch's release is the later of the two, 10:50 over 10:45. An
    // empty entry list has no release.
    add_block_end("q2", utc("10:50:00"));
    stretch = block_window_at(data_, at("10:40:00"));
    ASSERT_TRUE(stretch);
    EXPECT_EQ(stretch_release_at(stretch->entries), at("10:50:00"));
    EXPECT_EQ(stretch_release_at({}), std::nullopt);
}

TEST_F(Blocks, UnreadableLockAddsNoBlockButStillRuns)
{
    add_lock("good", "10:00:00", "11:00:00");
    // This lock's end cannot be read, so it adds no window. The windows are "done" at 08:00-09:00
    // and "good" at 10:00-11:00, each with one entry.
    data_.locks.push_back(
        Lock{"bad", "quick", "2026-03-02T10:00:00Z", "tomorrow", std::nullopt, "x"});
    add_lock("done", "08:00:00", "09:00:00");
    auto windows = block_windows(data_, at("09:30:00"));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].entries.size(), 1u);

    std::vector<std::string> running;
    // running_locks still counts the unreadable lock. At 11:00 "good" has ended, since ends are
    // exclusive, and only "bad" remains.
    for (const auto& lock : running_locks(data_.locks, at("09:30:00"))) running.push_back(lock.id);
    EXPECT_EQ(running, (std::vector<std::string>{"good", "bad"}));
    EXPECT_TRUE(running_locks(data_.locks, at("11:00:00")).size() == 1);
}

TEST_F(Blocks, LabelsPutSchedulesFirstWithoutRepeats)
{
    // Only kind and label matter here, so the id and times are placeholders.
    auto entry = [](std::string kind, std::string label) {
        return BlockEntry{"id",      std::move(kind), std::move(label),
                          Instant{}, Instant{},       std::nullopt};
    };
    std::vector<BlockEntry> entries = {entry("quick", "Quick block"), entry("schedule", "Work"),
                                       entry("schedule", "Work"),     entry("focus", "Focus"),
                                       entry("quick", "Quick block"), entry("schedule", "Gym")};
    // Schedule labels come first in their order of appearance, then the others in theirs, each
    // label once.
    EXPECT_EQ(block_labels(entries),
              (std::vector<std::string>{"Work", "Gym", "Quick block", "Focus"}));
}

TEST_F(Blocks, ActiveBlocksAreTheEntriesInForce)
{
    add_lock("q1", "10:00:00", "10:30:00");
    add_schedule("s1", "Work", {{"", "10:15", "11:00", true}});
    auto stretch = block_window_at(data_, at("10:40:00"));
    ASSERT_TRUE(stretch);
    // At 10:40 the lock has ended, so only the schedule entry is active. At 10:20 both are active,
    // and at 11:00, the exclusive end, neither is.
    auto active = active_blocks_at(stretch->entries, at("10:40:00"));
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0], (ActiveBlock{"s1:10:15:2026-03-02", "schedule", "Work", utc("10:15:00"),
                                      utc("11:00:00")}));
    EXPECT_EQ(active_blocks_at(stretch->entries, at("10:20:00")).size(), 2u);
    EXPECT_TRUE(active_blocks_at(stretch->entries, at("11:00:00")).empty());
}

TEST_F(Blocks, EnabledSiteDomainsKeepListOrder)
{
    std::vector<BlockedSite> sites = {{"a.example", "A", "social", true},
                                      {"b.example", "B", "news", false},
                                      {"c.example", "C", "news", true}};
    // Sites that are switched off are dropped; the others keep their list order.
    EXPECT_EQ(enabled_site_domains(sites), (std::vector<std::string>{"a.example", "c.example"}));
}

// The windows after a lock is appended, put together from those before, are the
// windows worked out afresh: wherever the new lock falls, whatever its release,
// when it ties in place with another entry, shares an id with one, or is unreadable.
TEST_F(Blocks, WindowsWithAnAppendedLockAreTheWindowsWorkedOutAfresh)
{
    add_lock("q1", "10:00:00", "10:30:00");
    add_lock("f1", "11:00:00", "11:30:00", "focus");
    add_lock("b1", "13:00:00", "15:00:00");
    // Marked broken at 13:30, this lock is released at 13:35.
    data_.locks.edit().back().broken_at = utc("13:30:00");
    add_schedule("s1", "Deep work", {{"", "10:30", "12:00", true}});
    add_schedule("s2", std::nullopt, {{"", "08:00", "09:00", true}, {"", "22:00", "23:00", true}},
                 EVERY_DAY);
    // s1's slot is cut at 11:45. "gone" matches no entry until a case adds a lock with that id,
    // which is then released before its 06:00 start.
    add_block_end("s1:10:30:2026-03-02", "2026-03-02T11:45:00+01:00");
    add_block_end("gone", "2026-03-02T05:00:00+01:00");

    struct Case {
        const char* what;
        std::string id;
        std::string start;
        std::string end;
        std::string kind = "quick";
        std::optional<std::string> broken = std::nullopt;
    };
    const std::vector<Case> cases = {
        {"inside a stretch", "n", "10:15:00", "10:45:00"},
        {"joining two stretches", "n", "09:00:00", "10:00:00"},
        {"before all", "n", "06:00:00", "07:00:00"},
        {"after all", "n", "23:30:00", "23:45:00"},
        {"across midnight", "n", "22:30:00", "23:59:59"},
        {"same start, later end", "n", "10:00:00", "10:40:00"},
        {"same start, earlier end", "n", "10:00:00", "10:10:00"},
        {"in the place of a schedule window", "n", "08:00:00", "09:00:00"},
        {"in the place of a lock", "n", "11:00:00", "11:30:00", "schedule"},
        {"the id of a schedule window", "s1:10:30:2026-03-02", "12:30:00", "12:40:00"},
        {"the id of a schedule window, broken", "s2:08:00:2026-03-02", "12:30:00", "12:40:00",
         "quick", utc("08:10:00")},
        {"the id of an earlier broken lock", "b1", "16:00:00", "17:00:00"},
        {"the id of a lock", "q1", "16:00:00", "17:00:00"},
        {"released before it starts", "gone", "06:00:00", "07:00:00"},
        {"of another kind", "n", "12:10:00", "12:20:00", "focus"},
        {"ending as it starts", "n", "12:10:00", "12:10:00"},
    };
    // Each case is run at 10:20, inside the day's stretches, and at midnight, the day's start.
    for (const Instant now : {at("10:20:00"), at("00:00:00")}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // The data is copied here and restored after each case, so the cases do not add up.
            const Data before = data_;
            const auto windows = block_windows(data_, now);
            add_lock(c.id, c.start, c.end, c.kind);
            // Every case sets broken_at, clearing it when the case gives none.
            data_.locks.edit().back().broken_at = c.broken;
            EXPECT_EQ(block_windows_with_lock(windows, data_, data_.locks.back(), now),
                      block_windows(data_, now));
            data_ = before;
        }
        // A lock whose start cannot be read. Its entry must neither add a window nor change any.
        data_.locks.push_back(
            Lock{"u", "quick", "soon", "2026-03-02T12:00:00+01:00", std::nullopt, "x"});
        EXPECT_EQ(
            block_windows_with_lock(block_windows(data_, now), data_, data_.locks.back(), now),
            block_windows(data_, now));
        data_.locks.edit().pop_back();
    }
    // From an empty Data the single appended lock must give the same windows as a fresh run.
    Data none;
    const auto empty = block_windows(none, at("10:00:00"));
    none.locks.push_back(Lock{"n", "quick", utc("10:00:00"), utc("10:30:00"), std::nullopt, "x"});
    EXPECT_EQ(block_windows_with_lock(empty, none, none.locks.back(), at("10:00:00")),
              block_windows(none, at("10:00:00")));
}

}  // namespace
}  // namespace tamsel::state
