// What the forever-block, unblock-request and alarm commands set up, as the
// engine's tick rules then act on it at pinned instants: the permanent section of
// the hosts plan over the 3-day wait, and an alarm that starts a block.

#include <fmt/format.h>

#include "engine/tick_rules.hpp"
#include "unit/commands/command_fixture.hpp"

namespace tamsel::commands {
namespace {

using namespace std::chrono_literals;
using state::Instant;
using List = std::vector<std::string>;

class RulesWithEngine : public CommandFixture {
protected:
    void SetUp() override
    {
        pin_now(FILED);
        edit([](state::Data& d) {
            d.adult_domains = List{"adult.example", "other.example"};
            d.settings.sites = {{"social.example", "Social", "social", true}};
        });
    }

    // One tick of the engine's rules on the stored Data at `now`.
    engine::TickOutcome tick(Instant now)
    {
        auto data = app_.lock_data();
        return rules_.apply(*data, now);
    }
    List permanent_at(Instant now) { return tick(now).plan.permanent.list(); }

    static constexpr const char* FILED = "2026-03-02T10:00:00.000Z";
    const Instant filed_ = *state::parse_instant(FILED);
    engine::TickRules rules_;
};

TEST_F(RulesWithEngine, AnOwnRequestThatOpensLiftsTheForeverBlock)
{
    ASSERT_OK(call("add_lifetime", R"({"domain":"https://www.Forever.example/feed"})"));
    EXPECT_EQ(permanent_at(filed_), (List{"forever.example", "adult.example", "other.example"}));
    ASSERT_OK(call("request_unblock",
                   R"({"kind":"own","domain":"forever.example","reason":"I moved on"})"));

    const Instant opens = *state::parse_instant(data().unblock_requests[0].opens_at);
    EXPECT_EQ(opens - *state::parse_instant(data().unblock_requests[0].created_at), 72h);
    EXPECT_EQ(permanent_at(opens - 1ms).front(), "forever.example");
    EXPECT_EQ(permanent_at(opens), (List{"adult.example", "other.example"}));
    auto after = data();
    EXPECT_TRUE(after.lifetime.empty());
    ASSERT_FALSE(after.pending.empty());
    EXPECT_EQ(after.pending.back().kind, "lifetime");
    EXPECT_TRUE(after.pending.back().deleted);
    EXPECT_EQ(after.unblock_requests.size(), 1u);  // the request itself stays
}

TEST_F(RulesWithEngine, ACancelledRequestKeepsTheSiteBlocked)
{
    ASSERT_OK(call("add_lifetime", R"({"domain":"forever.example"})"));
    ASSERT_OK(
        call("request_unblock", R"({"kind":"own","domain":"forever.example","reason":"maybe"})"));
    ASSERT_OK(
        call("request_unblock", R"({"kind":"adult","domain":"adult.example","reason":"maybe"})"));
    for (const auto& r : data().unblock_requests)
        ASSERT_OK(call("cancel_request", fmt::format(R"({{"id":"{}"}})", r.id)));
    EXPECT_EQ(permanent_at(filed_ + 96h),
              (List{"forever.example", "adult.example", "other.example"}));
    EXPECT_EQ(data().lifetime.size(), 1u);
}

TEST_F(RulesWithEngine, AnOpenAdultRequestExemptsItsSiteOnlyWhileKept)
{
    ASSERT_OK(call("request_unblock",
                   R"({"kind":"adult","domain":"ADULT.example","reason":"for work"})"));
    // Exactly at opens_at, 72 hours after the clock read by the command.
    const Instant opens = *state::parse_instant(data().unblock_requests[0].opens_at);
    EXPECT_EQ(permanent_at(opens - 1ms), (List{"adult.example", "other.example"}));
    EXPECT_EQ(permanent_at(opens), (List{"other.example"}));
    // Cancelled after it opened: blocked again.
    pin_now("2026-03-06T10:00:00.000Z");
    ASSERT_OK(
        call("cancel_request", fmt::format(R"({{"id":"{}"}})", data().unblock_requests[0].id)));
    EXPECT_EQ(permanent_at(filed_ + 96h), (List{"adult.example", "other.example"}));
}

// Berlin, Monday 2 March 2026: the alarm at 07:00 local (06:00 UTC).
TEST_F(RulesWithEngine, AnAlarmWithABlockLengthStartsAQuickBlockWhenItRings)
{
    ASSERT_OK(call("upsert_alarm", R"({"alarm":{"id":"a1","label":"Deep work","time":"07:00",
        "days":[],"sound":"Glass","block_minutes":30,"enabled":true,"updated_at":""}})"));
    ASSERT_OK(call("upsert_alarm", R"({"alarm":{"id":"a2","label":"Unpadded","time":"7:00",
        "days":[],"sound":"Glass","block_minutes":45,"enabled":true,"updated_at":""}})"));
    const Instant seven = *state::parse_instant("2026-03-02T06:00:00.000Z");

    auto before = tick(seven - 1s);
    EXPECT_TRUE(before.plan.sections.empty());
    auto rung = tick(seven);
    auto locks = data().locks;
    ASSERT_EQ(locks.size(), 1u);  // "7:00" is stored as sent and never rings
    EXPECT_EQ(locks[0].kind, "quick");
    EXPECT_EQ(locks[0].starts_at, "2026-03-02T06:00:00.000Z");
    EXPECT_EQ(locks[0].ends_at, "2026-03-02T06:30:00.000Z");
    ASSERT_EQ(rung.plan.sections.size(), 1u);
    EXPECT_EQ(rung.plan.sections[0].label, "block");
    EXPECT_EQ(rung.plan.sections[0].domains, (List{"social.example"}));
    EXPECT_EQ(rung.plan.sections[0].until, "2026-03-02T06:30:00.000Z");

    // Rung once a date: the next minute of the same day starts nothing more.
    tick(seven + 60s);
    EXPECT_EQ(data().locks.size(), 1u);
}

}  // namespace
}  // namespace tamsel::commands
