/*
 * Drives TickRules::apply over a state::Data record at chosen instants and checks the TickOutcome
 * it returns: the focus countdown, notices with and without sound, the flash, the change, snapshot
 * and sync flags, and the hosts plan of permanent names and timed sections. apply changes data_ in
 * place, so each test fills the record, calls apply at rising times and checks both the outcome
 * and what is left in data_. The fixture pins the zone, so the March local times built by on_march
 * are UTC-5.
 */
#include "engine/tick_rules.hpp"

#include <gtest/gtest.h>

#include "state/focus.hpp"
#include "support/testing.hpp"
#include "tick_fixture.hpp"

namespace tamsel::engine {
namespace {

using testing::on_march;

class TickRulesTest : public ::testing::Test {
protected:
    // The expected notices carry the sound "Glass" because the chime sound is set here; the
    // rollover date is the day every test runs on.
    TickRulesTest()
    {
        data_.last_rollover_date = "2026-03-10";
        data_.settings.chime.sound = "Glass";
    }

    // Declared first, so it is constructed before data_ and rules_ and destroyed after them; the
    // zone is in force for everything the fixture builds.
    testing::ScopedTimeZone zone_{testing::TEST_ZONE};
    state::Data data_ = testing::empty_data();
    TickRules rules_;
};

TEST_F(TickRulesTest, FinishedFocusSessionEndsWithItsNoticeAndAFlash)
{
    const auto start = on_march(10, 9, 0);
    data_.focus = state::new_focus_run(start, "focus", "t1", "Write the report", std::nullopt, 25,
                                       std::nullopt, {});
    // 24 minutes into a 25-minute run: 25*60 - 24*60 = 60 seconds remain, and no notice plays yet.
    TickOutcome before = rules_.apply(data_, start + std::chrono::minutes(24));
    ASSERT_TRUE(before.focus.has_value());
    EXPECT_EQ(before.focus->remaining_sec, 60);
    EXPECT_TRUE(before.effects.with_sound.empty());

    // At exactly 25 minutes the run counts as ended, so the end instant itself is inclusive.
    TickOutcome at_end = rules_.apply(data_, start + std::chrono::minutes(25));
    EXPECT_EQ(at_end.effects.with_sound,
              (std::vector<Notice>{{"Time's up", "Nice work on Write the report.", "Glass"}}));
    EXPECT_EQ(at_end.effects.flash_seconds, FLASH_FOCUS_ENDED_SEC);
    EXPECT_TRUE(at_end.effects.data_changed && at_end.effects.snapshot && at_end.effects.sync);
    // The run leaves focus and is kept as last_session with the outcome "timeup".
    EXPECT_FALSE(data_.focus.has_value());
    ASSERT_TRUE(data_.last_session.has_value());
    EXPECT_EQ(data_.last_session->outcome, "timeup");
    EXPECT_FALSE(at_end.focus.has_value());
}

TEST_F(TickRulesTest, BreakEndsButAPausedRunWaits)
{
    const auto start = on_march(10, 9, 0);
    data_.focus = state::new_focus_run(start, "break", std::nullopt, std::nullopt, std::nullopt, 5,
                                       std::nullopt, {});
    // A paused run is not ended even an hour past its end and with zero seconds left.
    data_.focus->paused_remaining = 0;
    EXPECT_TRUE(rules_.apply(data_, start + std::chrono::hours(1)).effects.with_sound.empty());
    ASSERT_TRUE(data_.focus.has_value());

    // With the pause cleared, the same instant now ends the break.
    data_.focus->paused_remaining.reset();
    auto out = rules_.apply(data_, start + std::chrono::hours(1));
    EXPECT_EQ(out.effects.with_sound,
              (std::vector<Notice>{{"Break's over", "Ready for the next one?", "Glass"}}));
    EXPECT_FALSE(data_.focus.has_value());

    // An unreadable end counts as no time left; a session without a title is "your task".
    data_.focus = state::new_focus_run(start, "focus", std::nullopt, std::nullopt, std::nullopt, 25,
                                       std::nullopt, {});
    data_.focus->ends_at = "soon";
    // Applied at the run's own start instant: the unreadable ends_at makes it end at once.
    out = rules_.apply(data_, start);
    ASSERT_EQ(out.effects.with_sound.size(), 1u);
    EXPECT_EQ(out.effects.with_sound[0].body, "Nice work on your task.");
}

TEST_F(TickRulesTest, PlanHasTheEnabledSitesOnlyWhileAStretchRuns)
{
    data_.lifetime = {{"l1", "forever.com", ""}};
    // forever.com is in both the lifetime and adult lists; the expected plan lists it once,
    // lifetime names first, and leaves out adult1.com, which the request of 9 March names.
    data_.adult_domains = {"adult1.com", "adult2.com", "forever.com"};
    data_.unblock_requests = {
        {"r1", "adult", "adult1.com", "why", "", state::to_rfc3339(on_march(9, 0, 0)), {}, {}, ""}};
    data_.settings.sites = {{"a.com", "A", "social", true},
                            {"b.com", "B", "news", false},
                            {"c.com", "C", "news", true}};
    data_.locks = {testing::quick_lock("q", on_march(10, 10, 0), on_march(10, 10, 30))};

    // At 09:00 the quick lock (10:00 to 10:30) has not begun: no timed section and no remaining
    // time.
    auto idle = rules_.apply(data_, on_march(10, 9, 0));
    EXPECT_EQ(idle.plan.permanent.list(), (std::vector<std::string>{"forever.com", "adult2.com"}));
    EXPECT_TRUE(idle.plan.sections.empty());
    EXPECT_FALSE(idle.block_remaining_sec.has_value());

    // At 10:10:30 the section holds only the sites that are on (b.com is off) and lasts until the
    // lock's end; 10:30:00 - 10:10:30 = 19 min 30 s = 1170 seconds.
    auto blocking = rules_.apply(data_, on_march(10, 10, 10, 30));
    ASSERT_EQ(blocking.plan.sections.size(), 1u);
    EXPECT_EQ(blocking.plan.sections[0],
              (HostsSection{"block", {"a.com", "c.com"}, state::to_rfc3339(on_march(10, 10, 30))}));
    EXPECT_EQ(blocking.block_remaining_sec, 19 * 60 + 30);

    // No site on: the stretch exists but the hosts file blocks nothing for it.
    for (auto& site : data_.settings.sites) site.on = false;
    // With every site off the section is left out, yet block_remaining_sec is still given for the
    // running lock.
    auto nothing_on = rules_.apply(data_, on_march(10, 10, 11));
    EXPECT_TRUE(nothing_on.plan.sections.empty());
    EXPECT_TRUE(nothing_on.block_remaining_sec.has_value());
}

TEST_F(TickRulesTest, OpenOwnRequestLiftsTheForeverBlock)
{
    data_.lifetime = {{"l1", "forever.com", ""}, {"l2", "other.com", ""}};
    data_.unblock_requests = {
        {"r1", "own", "forever.com", "why", "", state::to_rfc3339(on_march(10, 8, 0)), {}, {}, ""}};
    // One second before the request's creation time it is not yet open: both names stay and
    // nothing is synced.
    auto waiting = rules_.apply(data_, on_march(10, 7, 59, 59));
    EXPECT_FALSE(waiting.effects.sync);
    EXPECT_EQ(waiting.plan.permanent.list().size(), 2u);

    // From 08:00 the request is open: forever.com is lifted, the record changes and one pending
    // entry, marked deleted, is queued.
    auto open = rules_.apply(data_, on_march(10, 8, 0));
    EXPECT_TRUE(open.effects.data_changed && open.effects.snapshot && open.effects.sync);
    EXPECT_EQ(open.plan.permanent.list(), std::vector<std::string>{"other.com"});
    ASSERT_EQ(data_.pending.size(), 1u);
    EXPECT_TRUE(data_.pending[0].deleted);
}

TEST_F(TickRulesTest, AlarmBlockIsInTheSameTicksPlan)
{
    data_.settings.sites = {{"a.com", "A", "social", true}};
    // The expected block until 08:00 shows the 60 here is the block's length in minutes; "Radar"
    // is the alarm's own sound.
    data_.alarms = {{"a1", "Focus time", "07:00", {}, "Radar", 60, true, ""}};
    // The ticks go 06:59:59 then 07:00, so the alarm time falls between two successive ticks.
    rules_.apply(data_, on_march(10, 6, 59, 59));
    auto rang = rules_.apply(data_, on_march(10, 7, 0));
    // The ring adds one quick lock, and its section already appears in the same tick's plan, until
    // 07:00 + 60 minutes.
    ASSERT_EQ(data_.locks.size(), 1u);
    EXPECT_EQ(data_.locks[0].kind, "quick");
    ASSERT_EQ(rang.plan.sections.size(), 1u);
    EXPECT_EQ(rang.plan.sections[0].until, state::to_rfc3339(on_march(10, 8, 0)));
    // The alarm's notice plays its sound, the block's start is a plain notice.
    EXPECT_EQ(rang.effects.with_sound,
              (std::vector<Notice>{{"Focus time", "It's 7:00 AM. Blocking for 1 hour.", "Radar"}}));
    EXPECT_EQ(
        rang.effects.plain,
        (std::vector<Notice>{{"Quick block started", "Blocked until 8:00 AM.", std::nullopt}}));
    EXPECT_EQ(rang.effects.flash_seconds, FLASH_ALARM_SEC);
}

TEST_F(TickRulesTest, IdleTickChangesNothing)
{
    data_.adult_domains = {"adult1.com"};
    // The first tick settles the record; the second, one second later, must leave it equal and
    // raise no flag or notice.
    rules_.apply(data_, on_march(10, 9, 0));
    const state::Data before = data_;
    auto out = rules_.apply(data_, on_march(10, 9, 0, 1));
    EXPECT_EQ(data_, before);
    EXPECT_FALSE(out.effects.data_changed || out.effects.snapshot || out.effects.sync);
    EXPECT_TRUE(out.effects.plain.empty() && out.effects.with_sound.empty());
    // With no lifetime names and no requests the permanent list is the adult list alone.
    EXPECT_EQ(out.plan.permanent.list(), std::vector<std::string>{"adult1.com"});
}

}  // namespace
}  // namespace tamsel::engine
