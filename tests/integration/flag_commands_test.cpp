// Onboarding, presenting and the day plan through the dispatcher.

#include "commands/flag_commands.hpp"

#include "base/json_writer.hpp"
#include "command_fixture.hpp"

namespace tamsel::testing {
namespace {

using FlagCommands = CommandFixture;

// Setting a plan for a new date stores one DayPlan and queues one pending change of kind day_plan
// whose id is the date and whose updated_at is the same instant as planned_at.
TEST_F(FlagCommands, DayPlanIsStoredAndQueuedOncePerDate)
{
    ok("set_day_plan", R"({"date": "2026-11-02", "skipped": false})");
    state::Data planned = data();
    ASSERT_EQ(planned.day_plans.size(), 1u);
    const state::DayPlan& plan = planned.day_plans[0];
    EXPECT_EQ(plan.date, "2026-11-02");
    ASSERT_TRUE(plan.planned_at);
    EXPECT_TRUE(state::parse_instant(*plan.planned_at));
    EXPECT_FALSE(plan.skipped);
    ASSERT_EQ(planned.pending.size(), 1u);
    const state::Change& change = planned.pending[0];
    EXPECT_EQ(change.kind, "day_plan");
    EXPECT_EQ(change.id, "2026-11-02");
    EXPECT_EQ(change.updated_at, *plan.planned_at);
    EXPECT_FALSE(change.deleted);
    EXPECT_EQ(json::to_compact(change.data), R"({"date":"2026-11-02","planned_at":")" +
                                                 *plan.planned_at + R"(","skipped":false})");

    // The same date again replaces the plan and its waiting change, in place.
    ok("set_day_plan", R"({"date": "2026-10-30", "skipped": false})");
    // With 2026-10-30 stored in between, the 2026-11-02 plan keeps index 0 of day_plans, while its
    // change is expected last in pending, after the 2026-10-30 change.
    ok("set_day_plan", R"({"date": "2026-11-02", "skipped": true})");
    state::Data skipped = data();
    ASSERT_EQ(skipped.day_plans.size(), 2u);
    // A skipped plan carries no planned_at, so the stored plan compares equal to one built with
    // nullopt.
    EXPECT_EQ(skipped.day_plans[0], (state::DayPlan{"2026-11-02", std::nullopt, true}));
    ASSERT_EQ(skipped.pending.size(), 2u);
    const state::Change& again = skipped.pending.back();
    EXPECT_EQ(again.id, "2026-11-02");
    // The change still needs a readable timestamp even though planned_at is null, so updated_at is
    // checked on its own.
    EXPECT_TRUE(state::parse_instant(again.updated_at));
    EXPECT_EQ(json::to_compact(again.data),
              R"({"date":"2026-11-02","planned_at":null,"skipped":true})");
}

// The snapshot's day_plan_today holds a plan only when its date matches the snapshot's today
// field.
TEST_F(FlagCommands, OnlyTodaysPlanShowsInTheSnapshot)
{
    json::Value other = ok("set_day_plan", R"({"date": "2026-11-02", "skipped": false})");
    EXPECT_EQ(find(other, {"day_plan_today"})->kind(), json::Value::Kind::Null);
    // Today comes from the local calendar day of the current clock, formatted like 2026-11-02, the
    // same form set_day_plan accepts.
    std::string today = state::format_day(state::local_day(state::clock_now()));
    json::Value snapshot = ok("set_day_plan", R"({"date": ")" + today + R"(", "skipped": true})");
    // Unless the day turned between the two readings of the clock.
    if (find(snapshot, {"today"})->as_string() == today) {
        ASSERT_NE(find(snapshot, {"day_plan_today", "date"}), nullptr);
        EXPECT_EQ(find(snapshot, {"day_plan_today", "date"})->as_string(), today);
    }
}

// The date must parse as a real calendar day, so 2026-02-30 fails like a wrong separator, a word
// or an empty string; a missing key fails earlier, in argument parsing.
TEST_F(FlagCommands, DatesThatDoNotReadAreRefused)
{
    expect_refused({
        {"set_day_plan", R"({"date": "2026/11/02", "skipped": false})",
         "invalid: Date must look like 2026-11-02."},
        {"set_day_plan", R"({"date": "tomorrow", "skipped": false})",
         "invalid: Date must look like 2026-11-02."},
        {"set_day_plan", R"({"date": "2026-02-30", "skipped": true})",
         "invalid: Date must look like 2026-11-02."},
        {"set_day_plan", R"({"date": "", "skipped": true})",
         "invalid: Date must look like 2026-11-02."},
        {"set_day_plan", R"({"date": "2026-11-02"})",
         "invalid args `skipped` for command `set_day_plan`: command set_day_plan missing "
         "required key skipped"},
        {"set_presenting", R"({})",
         "invalid args `on` for command `set_presenting`: command set_presenting missing "
         "required key on"},
    });
}

// Both flags change only local Data and the snapshot, never the sync queue.
TEST_F(FlagCommands, OnboardingAndPresentingAreLocalFlags)
{
    json::Value done = ok("complete_onboarding");
    EXPECT_EQ(*find(done, {"onboarding_done"}), json::Value(true));
    state::Data after = data();
    ok("complete_onboarding");
    EXPECT_EQ(data(), after);
    // A repeated completion leaves Data unchanged but still emits a state_changed event, so two
    // calls give two.
    EXPECT_EQ(state_changes(), 2u);

    EXPECT_EQ(*find(ok("set_presenting", R"({"on": true})"), {"presenting"}), json::Value(true));
    EXPECT_TRUE(data().presenting);
    EXPECT_EQ(*find(ok("set_presenting", R"({"on": false})"), {"presenting"}), json::Value(false));
    EXPECT_FALSE(data().presenting);
    // Four flag calls in, pending is still empty.
    EXPECT_TRUE(data().pending.empty());
}

}  // namespace
}  // namespace tamsel::testing
