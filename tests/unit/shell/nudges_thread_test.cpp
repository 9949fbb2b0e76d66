#include "shell/nudges_thread.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "nudge_fixture.hpp"
#include "state/corrected_clock.hpp"
#include "state/transaction.hpp"
#include "support/state_transaction.hpp"

namespace tamsel::shell {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// A wall-clock instant at 59 minutes past an hour (UTC, and in every zone a
// whole number of hours from it).
constexpr int64_t AT_59_MINUTES_MS = 1'770'001'140'000;

// Clocks that stand still: a sleep records its length and lasts until the test
// moves the clock to its end, or it is stopped.
class GateClock final : public platform::Clock {
public:
    int64_t wall_ms() override
    {
        std::lock_guard lock(mutex_);
        return AT_59_MINUTES_MS + (now_ - START).count() / 1'000'000;
    }
    TimePoint monotonic_now() override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }
    int64_t since_boot_ms() override { return wall_ms(); }
    void sleep_until(TimePoint deadline, std::stop_token stop) override
    {
        std::unique_lock lock(mutex_);
        sleeps_.push_back(std::chrono::duration_cast<milliseconds>(deadline - now_));
        changed_.notify_all();
        changed_.wait(lock, stop, [&] { return now_ >= deadline; });
    }
    bool wait_until(std::condition_variable&, std::unique_lock<std::mutex>&, TimePoint) override
    {
        ADD_FAILURE() << "the nudges wait on nothing but their sleep";
        return true;
    }

    // Waits until `count` sleeps were asked for (one generous deadline), and
    // answers them.
    std::vector<milliseconds> sleeps(size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 60s, [&] { return sleeps_.size() >= count; });
        return sleeps_;
    }
    void advance(milliseconds by)
    {
        std::lock_guard lock(mutex_);
        now_ += by;
        changed_.notify_all();
    }

private:
    static constexpr TimePoint START{std::chrono::hours(1000)};
    std::mutex mutex_;
    std::condition_variable_any changed_;
    TimePoint now_ = START;               // Guarded by mutex_.
    std::vector<milliseconds> sleeps_;  // Guarded by mutex_.
};

class NudgesThreadTest : public testing::NudgesFixture {
protected:
    NudgesThreadTest() { state::install_clock(&clock_); }
    ~NudgesThreadTest() override { state::install_clock(nullptr); }

    tamsel::testing::ScopedTimeZone zone_{"UTC"};
    GateClock clock_;
};

TEST_F(NudgesThreadTest, SleepsWithoutASessionUntilTheHourAndWakesWhenOneStarts)
{
    auto started = NudgesThread::start(context_, clock_);
    ASSERT_TRUE(started);
    std::unique_ptr<NudgesThread> thread = std::move(*started);

    // The first pass a second after the start; no session: the next is aimed
    // just past the hour's start (the chime), 59 seconds away.
    EXPECT_EQ(clock_.sleeps(1), std::vector<milliseconds>{1000ms});
    clock_.advance(1000ms);
    EXPECT_EQ(clock_.sleeps(2).back(), 59'100ms);

    // A command starts a session and the engine, following it, wakes the
    // nudges: the sleep ends at once, and the passes come every second while
    // it runs.
    auto committed = tamsel::testing::run_state_transaction(
        app_,
        [](state::Data& d, state::Instant now) -> Result<void> {
            d.focus = state::new_focus_run(now, state::RUN_KIND_FOCUS, "t1", "Write the intro",
                                           std::nullopt, 50, std::nullopt, {"Editor"});
            return {};
        },
        [](const state::Snapshot&) {});
    ASSERT_TRUE(committed);
    thread->wake();
    EXPECT_EQ(clock_.sleeps(3).back(), 1000ms);
    EXPECT_TRUE(memory_.lock()->following);
    clock_.advance(1000ms);
    EXPECT_EQ(clock_.sleeps(4).back(), 1000ms);

    // The session ends: back to sleeping.
    app_.lock_data()->focus.reset();
    clock_.advance(1000ms);
    EXPECT_EQ(clock_.sleeps(5).back(), 57'100ms);
    EXPECT_FALSE(memory_.lock()->following);

    thread->stop();
}

TEST(NextNudgesPass, ComesEachSecondWithASessionElseAtTheEarliestThingDue)
{
    const MonoTime now = MonoTime{} + std::chrono::hours(1000);
    auto slot = [&](std::optional<milliseconds> hide_in) {
        NudgeSlot s;
        s.kind = "chime";
        if (hide_in) s.hide_at = now + *hide_in;
        return std::optional<NudgeSlot>(s);
    };
    struct Case {
        const char* what;
        bool following;
        std::optional<NudgeSlot> banner;
        std::optional<NudgeSlot> marquee;
        milliseconds to_next_hour;
        milliseconds expected;
    } cases[] = {
        {"a session", true, std::nullopt, std::nullopt, 30min, 1s},
        {"nothing shown, the hour near", false, std::nullopt, std::nullopt, 2min, 120'100ms},
        {"nothing shown, the hour far", false, std::nullopt, std::nullopt, 50min,
         NUDGES_LONGEST_SLEEP},
        {"a chime hiding", false, slot(6s), std::nullopt, 50min, 6s},
        {"a strip hiding first", false, slot(6s), slot(2s), 50min, 2s},
        {"a nudge that stays", false, slot(std::nullopt), std::nullopt, 2min, 120'100ms},
        {"a hiding overdue", false, slot(-3s), std::nullopt, 2min, 0ms},
    };
    for (const Case& c : cases) {
        NudgeState state;
        state.following = c.following;
        state.banner = c.banner;
        state.marquee = c.marquee;
        EXPECT_EQ(next_nudges_pass(state, now, c.to_next_hour) - now, c.expected) << c.what;
    }
}

}  // namespace
}  // namespace tamsel::shell
