/*
 * Tests hosts_plan_differs, which must report a change in any part of a plan and treat a missing
 * earlier plan as different. It also tests the plan channel. There a receive takes only the newest
 * plan sent since the last one and otherwise waits until its deadline. It reports Closed only once
 * the sender is closed or dropped and no plan is left.
 */
#include "engine/hosts_plan.hpp"

#include <thread>

#include "platform/linux/linux_clock.hpp"
#include "platform/sim/manual_clock.hpp"
#include "support/testing.hpp"

namespace tamsel::engine {
namespace {

using Status = HostsPlanReceiver::Status;

// A plan with one permanent domain and no timed sections.
HostsPlan plan_of(std::string domain)
{
    return HostsPlan{{std::move(domain)}, {}};
}

TEST(HostsPlan, DiffersFromNoPlanAndFromAnyChange)
{
    // Each case below changes one part of this plan; the permanent list is compared in order, not
    // as a set.
    const HostsPlan base{{"a.com", "b.com"}, {HostsSection{"block", {"c.com"}, "U"}}};
    EXPECT_TRUE(hosts_plan_differs(std::nullopt, base));
    EXPECT_FALSE(hosts_plan_differs(base, base));

    struct Case {
        const char* name;
        HostsPlan plan;
    } cases[] = {
        {"permanent order", {{"b.com", "a.com"}, base.sections}},
        {"permanent shorter", {{"a.com"}, base.sections}},
        {"no section", {base.permanent, {}}},
        {"label", {base.permanent, {HostsSection{"other", {"c.com"}, "U"}}}},
        {"domains", {base.permanent, {HostsSection{"block", {"c.com", "d.com"}, "U"}}}},
        {"until", {base.permanent, {HostsSection{"block", {"c.com"}, "V"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(hosts_plan_differs(base, c.plan));
    }
}

TEST(HostsPlanChannel, NewestPlanWinsAndClosedOnlyWhenEmpty)
{
    platform::sim::ManualClock clock;
    auto [sender, receiver, wake] = make_hosts_plan_channel();
    // The manual clock shows whether a receive waited: it stays put when a plan is ready and
    // reaches the deadline on a timeout.
    const auto deadline = clock.monotonic_now() + std::chrono::seconds(1);

    sender.send(plan_of("one.com"));
    sender.send(plan_of("two.com"));
    sender.send(plan_of("three.com"));
    // Three sends before a receive leave only the newest to take.
    auto received = receiver.receive_newest(clock, deadline);
    ASSERT_EQ(received.status, Status::Plan);
    EXPECT_EQ(*received.plan, plan_of("three.com"));
    EXPECT_EQ(clock.monotonic_now(),
              deadline - std::chrono::seconds(1));  // no waiting with a plan there

    EXPECT_EQ(receiver.receive_newest(clock, deadline).status, Status::Timeout);
    EXPECT_EQ(clock.monotonic_now(), deadline);

    sender.send(plan_of("four.com"));
    // A plan sent before close is still delivered; Closed comes only on the receive after it.
    sender.close();
    received = receiver.receive_newest(clock, deadline);
    ASSERT_EQ(received.status, Status::Plan);
    EXPECT_EQ(*received.plan, plan_of("four.com"));
    EXPECT_EQ(receiver.receive_newest(clock, deadline).status, Status::Closed);
}

TEST(HostsPlanChannel, DroppingTheSenderWakesAWaitingReceiver)
{
    auto clock = platform::linux_desktop::make_linux_clock();
    auto channel = make_hosts_plan_channel();
    // Kept in an optional so the thread can destroy the sender with reset, which must end the
    // channel without a close call.
    std::optional<HostsPlanSender> sender(std::move(channel.sender));
    std::thread engine([&] {
        for (int i = 0; i < 100; ++i) sender->send(plan_of("site" + std::to_string(i) + ".com"));
        sender.reset();
    });
    std::optional<HostsPlan> last;
    for (;;) {
        // A generous deadline: the receiver is woken by the sends and the close.
        auto received = channel.receiver.receive_newest(
            *clock, clock->monotonic_now() + std::chrono::seconds(30));
        if (received.status == Status::Closed) break;
        ASSERT_EQ(received.status, Status::Plan);
        last = std::move(received.plan);
    }
    engine.join();
    // Plans in between may be skipped, but the last one received must be the last one sent.
    EXPECT_EQ(last, plan_of("site99.com"));
}

}  // namespace
}  // namespace tamsel::engine
