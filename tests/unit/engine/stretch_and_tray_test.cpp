/*
 * Tests the notices raised as block stretches start and end, the tray and clock texts, and the
 * timing of the engine's once-a-second tick. StretchWalk feeds a sequence of instants through
 * block_window_at, remember_stretch and note_stretch_change. It carries each tick's memory into
 * the next and gathers the plain notices. The other tests check pure functions against tables of
 * inputs and expected results.
 */
#include <gtest/gtest.h>

#include "engine/clock_text.hpp"
#include "engine/stretch_notices.hpp"
#include "engine/tick_timing.hpp"
#include "engine/tray_text.hpp"
#include "state/blocks.hpp"
#include "support/testing.hpp"
#include "tick_fixture.hpp"

namespace tamsel::engine {
namespace {

using testing::on_march;

// Walks the stretch through a sequence of instants as the engine's ticks would.
class StretchWalk : public ::testing::Test {
protected:
    // Each step reduces the window at now to a StretchMemory, or to none outside any block, and
    // compares it with the previous step's. first is true only on the first step.
    std::vector<Notice> walk(const std::vector<state::Instant>& instants)
    {
        std::vector<Notice> notices;
        std::optional<StretchMemory> previous;
        bool first = true;
        for (auto now : instants) {
            TickEffects effects;
            std::optional<StretchMemory> current;
            if (auto window = state::block_window_at(data_, now))
                current = remember_stretch(*window);
            note_stretch_change(previous, current, first, effects);
            // A snapshot is asked for exactly when the remembered stretch differs from the
            // previous tick's.
            EXPECT_EQ(effects.snapshot, previous != current) << state::to_rfc3339(now);
            previous = current;
            first = false;
            notices.insert(notices.end(), effects.plain.begin(), effects.plain.end());
        }
        return notices;
    }

    testing::ScopedTimeZone zone_{testing::TEST_ZONE};
    state::Data data_ = testing::empty_data();
};

TEST_F(StretchWalk, BackToBackQuickBlocksStartOnceAndEndOnce)
{
    // b starts the moment a ends, so the two form one stretch. That gives one start notice naming
    // 11:00, nothing at 10:30, and one end.
    data_.locks = {testing::quick_lock("a", on_march(10, 10, 0), on_march(10, 10, 30)),
                   testing::quick_lock("b", on_march(10, 10, 30), on_march(10, 11, 0))};
    auto notices = walk({on_march(10, 9, 59, 59), on_march(10, 10, 0), on_march(10, 10, 30),
                         on_march(10, 10, 59, 59), on_march(10, 11, 0)});
    EXPECT_EQ(notices, (std::vector<Notice>{
                           {"Quick block started", "Blocked until 11:00 AM.", std::nullopt},
                           {"Block ended", "You kept it.", std::nullopt},
                       }));
}

TEST_F(StretchWalk, EndedEarlyStretchOpensWithTheWaitOver)
{
    auto lock = testing::quick_lock("a", on_march(10, 10, 0), on_march(10, 11, 0));
    lock.broken_at = state::to_rfc3339(on_march(10, 10, 12));  // released at 10:17
    data_.locks = {lock};
    // Nothing changes at 10:16:59. At 10:17 the stretch ends with the wait notice instead of Block
    // ended.
    auto notices = walk({on_march(10, 10, 16, 59), on_march(10, 10, 17, 0)});
    EXPECT_EQ(
        notices,
        (std::vector<Notice>{{"The wait is over", "Your sites are open again.", std::nullopt}}));
}

TEST_F(StretchWalk, FirstTickTakesARunningStretchSilently)
{
    data_.locks = {testing::quick_lock("a", on_march(10, 10, 0), on_march(10, 11, 0))};
    // A stretch already running on the first tick is remembered without a start notice.
    EXPECT_TRUE(walk({on_march(10, 10, 20), on_march(10, 10, 21)}).empty());
}

TEST_F(StretchWalk, ANewStretchWithLabelsOfEveryBlock)
{
    data_.schedules = {testing::weekday_schedule("s", "10:30", "12:00")};
    // Quick block a runs into the schedule's 10:30 start, so they merge into one stretch that ends
    // at 12:00, and its title joins both labels with a plus. b comes an hour later and starts a
    // new stretch.
    data_.locks = {testing::quick_lock("a", on_march(10, 10, 0), on_march(10, 10, 30)),
                   testing::quick_lock("b", on_march(10, 13, 0), on_march(10, 13, 30))};
    auto notices =
        walk({on_march(10, 9, 0), on_march(10, 10, 0), on_march(10, 12, 30), on_march(10, 13, 0)});
    EXPECT_EQ(notices, (std::vector<Notice>{
                           {"Work + Quick block started", "Blocked until 12:00 PM.", std::nullopt},
                           {"Block ended", "You kept it.", std::nullopt},
                           {"Quick block started", "Blocked until 1:30 PM.", std::nullopt},
                       }));
}

TEST(TrayText, FocusThenStretchThenNothing)
{
    struct Case {
        std::optional<FocusCountdown> focus;
        std::optional<int64_t> block;
        std::string text;
    };
    // Focus wins over the block time. Focus shows h:mm:ss past an hour and mm:ss below it, clamps
    // a negative count to zero, and shows ▶ or ⏸ by its flag. Block seconds show as m:ss under an
    // hour and as h:mm from an hour on, so 3725 s reads 1:02.
    const Case cases[] = {
        {FocusCountdown{61 * 60, false}, 125, "▶ 1:01:00"},
        {FocusCountdown{59 * 60 + 59, true}, std::nullopt, "⏸ 59:59"},
        {FocusCountdown{-4, false}, std::nullopt, "▶ 00:00"},
        {FocusCountdown{5, false}, std::nullopt, "▶ 00:05"},
        {std::nullopt, 3725, "1:02"},
        {std::nullopt, 125, "2:05"},
        {std::nullopt, 0, "0:00"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tray_text(c.focus, c.block), c.text);
}

TEST(ClockText, TwelveHourClock)
{
    testing::ScopedTimeZone zone(testing::TEST_ZONE);
    // Midnight and noon both read 12.
    EXPECT_EQ(clock_text(on_march(10, 0, 5)), "12:05 AM");
    EXPECT_EQ(clock_text(on_march(10, 7, 0)), "7:00 AM");
    EXPECT_EQ(clock_text(on_march(10, 12, 0)), "12:00 PM");
    EXPECT_EQ(clock_text(on_march(10, 23, 59, 59)), "11:59 PM");
    // RFC 3339 text is parsed and shown in the pinned zone, five hours behind UTC here. Unreadable
    // text gives an empty string.
    EXPECT_EQ(format_clock_time("2026-03-10T12:30:00Z"), "7:30 AM");
    EXPECT_EQ(format_clock_time("half past seven"), "");
}

TEST(TickTiming, SleepsToJustAfterTheNextSecond)
{
    // The tick sleeps to the next whole second plus 5 ms, but never less than 55 ms. At 040 ms
    // that is 1000 - 40 + 5 = 965, while at 960 ms the 45 it would give rises to 55.
    const std::pair<int64_t, int64_t> cases[] = {
        {1'000'000'000'000, 1005}, {1'000'000'000'040, 965}, {1'000'000'000'949, 56},
        {1'000'000'000'950, 55},   {1'000'000'000'960, 55},  {1'000'000'000'999, 55},
    };
    for (auto [wall, sleep] : cases) EXPECT_EQ(sleep_until_next_tick(wall).count(), sleep) << wall;
}

TEST(TickTiming, ClockJumpIsWallAgainstTimeIncludingSleep)
{
    // Previous tick at wall 1000000, boot 5000.
    struct Case {
        int64_t wall_ms;
        int64_t boot_ms;
        std::optional<int64_t> drift;
    };
    const Case cases[] = {
        {1'001'000, 6'000, std::nullopt},                          // a second passed
        {1'000'000 + 3'600'000, 5'000 + 3'600'000, std::nullopt},  // an hour asleep
        {1'001'000 + 600'000, 6'000, 600'000},                     // set forward 10 minutes
        {1'001'000 - 600'000, 6'000, -600'000},                    // set back 10 minutes
        {1'001'000 + 90'000, 6'000, std::nullopt},                 // 90 s is no jump
        {1'001'000 + 120'000, 6'000, std::nullopt},                // exactly two minutes is none
        {1'001'000 + 120'001, 6'000, 120'001},
    };
    // Drift is the change in wall time minus the change in boot time, so setting the clock forward
    // 10 minutes gives 601000 - 1000 = 600000. Sleep moves both clocks and gives no drift, and
    // drift is reported only beyond 120000 ms either way.
    for (const auto& c : cases)
        EXPECT_EQ(clock_jump(1'000'000, 5'000, c.wall_ms, c.boot_ms), c.drift) << c.wall_ms;
}

}  // namespace
}  // namespace tamsel::engine
