/*
 * Tests the time helpers. Instants are written as RFC 3339 UTC with three fraction digits and a
 * trailing Z, and parse_instant and parse_day read that text back. local_day follows the TZ zone.
 * The process-wide clock correction shifts clock_now and now_rfc3339 but not system_now, and it is
 * kept within EARLIEST_CORRECTED and LATEST_CORRECTED. A clock port installed with install_clock
 * is read by every time query. Tests that change the correction or the clock set them back before
 * they end, because both are shared by the whole test process.
 */
#include "state/corrected_clock.hpp"

#include <fmt/format.h>

#include <limits>

#include "platform/clock.hpp"
#include "state/app_state.hpp"
#include "state/data.hpp"
#include "state/time_of_day.hpp"
#include "support/state_transaction.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

using namespace std::chrono;

// Dereferences the parse without a check, so only valid instant text may be passed.
Instant at(const char* text)
{
    return *parse_instant(text);
}

TEST(Clock, InstantFormHasThreeFractionDigitsAndZ)
{
    Instant whole = date::sys_days{date::year{2026} / 3 / 1} + hours(8) + minutes(30);
    EXPECT_EQ(to_rfc3339(whole), "2026-03-01T08:30:00.000Z");
    EXPECT_EQ(to_rfc3339(whole + milliseconds(250)), "2026-03-01T08:30:00.250Z");
    // One millisecond before the epoch is written in the previous day, so the time of day of an
    // instant before the epoch is not negative.
    EXPECT_EQ(to_rfc3339(Instant{} - milliseconds(1)), "1969-12-31T23:59:59.999Z");
}

// Instants, dates and clock times are put together by hand; they read as the
// formatted texts across the widths of every part: years of one to five digits and
// before year 0, the first and last millisecond of days, and hours past 99.
TEST(Clock, TextsReadAsTheFormattedOnes)
{
    // A reference form built from date::floor to days and hh_mm_ss, with each part zero-padded.
    auto formatted = [](Instant instant) {
        auto day_point = date::floor<date::days>(instant);
        date::year_month_day ymd{day_point};
        date::hh_mm_ss<milliseconds> tod{instant - day_point};
        return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z",
                           static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                           static_cast<unsigned>(ymd.day()), tod.hours().count(),
                           tod.minutes().count(), tod.seconds().count(), tod.subseconds().count());
    };
    for (int year : {-1, 0, 7, 99, 1969, 1970, 2026, 9999, 10000, 12345}) {
        for (unsigned month : {1u, 10u, 12u}) {
            const date::sys_days day{date::year{year} / month / 9};
            // These offsets fall on 00:00:00.000, 00:00:00.001, 00:00:00.999, 00:01:01.001,
            // 10:00:00.010 and 23:59:59.999.
            for (milliseconds into : {0ms, 1ms, 999ms, 61'001ms, 36'000'010ms, 86'399'999ms}) {
                const Instant instant = day + into;
                EXPECT_EQ(to_rfc3339(instant), formatted(instant));
                const Day d{day};
                EXPECT_EQ(format_day(d), fmt::format("{:04}-{:02}-{:02}", year, month, 9u));
            }
        }
    }
    // 6100 minutes is 101:40, so the loop reaches three-digit hours.
    for (uint32_t minute = 0; minute <= 6100; ++minute)
        ASSERT_EQ(format_hhmm(minute), fmt::format("{:02}:{:02}", minute / 60, minute % 60));
}

TEST(Clock, ParseInstantTable)
{
    struct Case {
        const char* text;
        // The expected text after a round trip.
        const char* utc;  // nullptr: nothing
    } cases[] = {
        {"2026-03-01T08:30:00.250Z", "2026-03-01T08:30:00.250Z"},
        {"2026-03-01T08:30:00Z", "2026-03-01T08:30:00.000Z"},
        {"2026-03-01T08:30:00.123456789Z", "2026-03-01T08:30:00.123Z"},
        {"2026-03-01T08:30:00.5+02:00", "2026-03-01T06:30:00.500Z"},
        {"2026-03-01T00:30:00-01:30", "2026-03-01T02:00:00.000Z"},
        {"2026-03-01t08:30:00z", "2026-03-01T08:30:00.000Z"},
        {"2026-03-01T08:30:00", nullptr},
        {"2026-02-30T08:30:00Z", nullptr},
        {"2026-03-01T24:00:00Z", nullptr},
        {"2026-03-01T08:30:00.Z", nullptr},
        {"2026-03-01T08:30:00Z ", nullptr},
        {" 2026-03-01T08:30:00Z", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto parsed = parse_instant(c.text);
        if (c.utc) {
            ASSERT_TRUE(parsed) << c.text;
            EXPECT_EQ(to_rfc3339(*parsed), c.utc) << c.text;
        } else {
            EXPECT_FALSE(parsed) << c.text;
        }
    }
}

TEST(Clock, ParseDayTrimsAndRefusesTrailingText)
{
    // Blank space around a day is trimmed, but trailing text, single-digit parts and 29 February
    // in 2026, which is not a leap year, are refused.
    EXPECT_EQ(parse_day("  2026-03-01\t"), (Day{date::year{2026} / 3 / 1}));
    EXPECT_FALSE(parse_day("2026-03-01x"));
    EXPECT_FALSE(parse_day("2026-3-1"));
    EXPECT_FALSE(parse_day("2026-02-29"));
    EXPECT_EQ(format_day(Day{date::year{2024} / 2 / 29}), "2024-02-29");
}

TEST(Clock, LocalDayFollowsTheZoneInTZ)
{
    // 23:30Z is 00:30 on the 2nd in Berlin (UTC+1), and 18:30 on the 1st in New York (UTC-5).
    Instant late = at("2026-03-01T23:30:00Z");
    {
        testing::ScopedTimeZone zone("Europe/Berlin");
        EXPECT_EQ(format_day(local_day(late)), "2026-03-02");
    }
    {
        testing::ScopedTimeZone zone("America/New_York");
        EXPECT_EQ(format_day(local_day(late)), "2026-03-01");
    }
    {
        testing::ScopedTimeZone zone("UTC");
        EXPECT_EQ(format_day(local_day(late)), "2026-03-01");
    }
}

TEST(Clock, CorrectionShiftsTheCorrectedClock)
{
    // A correction of -600000 puts clock_now ten minutes behind system_now. The second allowed
    // either way covers the time between the two reads.
    store_clock_correction(-600000);
    auto diff = duration_cast<milliseconds>(system_now() - clock_now()).count();
    store_clock_correction(0);
    EXPECT_GE(diff, 600000 - 1000);
    EXPECT_LE(diff, 600000 + 1000);
    // stamp_or_now passes given text through unchanged; without text it gives a current stamp that
    // parses.
    EXPECT_EQ(stamp_or_now(std::string("x")), "x");
    EXPECT_TRUE(parse_instant(stamp_or_now(std::nullopt)));
}

TEST(Clock, ADamagedCorrectionSaturatesWithinTheWrittenYears)
{
    const int64_t cases[] = {1'000'000'000'000'000, -1'000'000'000'000'000,
                             std::numeric_limits<int64_t>::max(),
                             std::numeric_limits<int64_t>::min()};
    for (int64_t damaged : cases) {
        SCOPED_TRACE(damaged);
        // The value actually stored is returned. It keeps the sign of the value asked for, even
        // when the asked value is far too large.
        const int64_t stored = store_clock_correction(damaged);
        const Instant now = clock_now();
        const std::string stamp = now_rfc3339();
        store_clock_correction(0);
        EXPECT_EQ(stored > 0, damaged > 0);
        EXPECT_GE(now, EARLIEST_CORRECTED);
        // The corrected clock stays within these bounds however large the correction.
        EXPECT_LE(now, LATEST_CORRECTED);
        // 365 days either side still write and read back.
        for (auto t : {now, now + date::days{365}, now - date::days{365}}) {
            // Cut to whole milliseconds, the precision the text keeps, so the round trip can
            // compare equal.
            const Instant whole = std::chrono::time_point_cast<milliseconds>(t);
            EXPECT_EQ(parse_instant(to_rfc3339(whole)), whole) << to_rfc3339(whole);
        }
        EXPECT_TRUE(parse_instant(stamp)) << stamp;
    }
}

// A clock port that stands still at a pinned instant.
class PinnedClock final : public platform::Clock {
public:
    int64_t wall_ms() override { return wall_ms_; }
    TimePoint monotonic_now() override { return monotonic_; }
    int64_t since_boot_ms() override { return 0; }
    void sleep_until(TimePoint, std::stop_token) override {}
    bool wait_until(std::condition_variable&, std::unique_lock<std::mutex>&, TimePoint) override
    {
        return true;
    }

    // The wall time is a fixed epoch-millisecond count for 08:30:00.250Z, and the monotonic
    // reading is a fixed point. Every call returns the same values.
    const int64_t wall_ms_ = at("2026-03-01T08:30:00.250Z").time_since_epoch().count();
    const TimePoint monotonic_ = TimePoint(hours(77));
};

// Installs a clock for one test and puts the system's back after it.
class InstalledClock : public ::testing::Test {
protected:
    // Installs the pinned clock. The destructor passes nullptr, which puts the system clock back,
    // and it resets the correction, which tests here change.
    InstalledClock() { install_clock(&clock_); }
    ~InstalledClock() override
    {
        install_clock(nullptr);
        store_clock_correction(0);
    }
    PinnedClock clock_;
};

TEST_F(InstalledClock, EveryReadingOfTimeGoesThroughIt)
{
    EXPECT_EQ(now_rfc3339(), "2026-03-01T08:30:00.250Z");
    // The -250 ms shifts the corrected stamp back to the whole second. system_now still reads the
    // installed clock uncorrected.
    store_clock_correction(-250);
    EXPECT_EQ(now_rfc3339(), "2026-03-01T08:30:00.000Z");
    EXPECT_EQ(to_rfc3339(system_now()), "2026-03-01T08:30:00.250Z");
    EXPECT_EQ(monotonic_now(), clock_.monotonic_);
}

TEST_F(InstalledClock, TransactionSyncTimerAndServerTimeReadIt)
{
    testing::TempDir tmp;
    AppState state(tmp.path(), default_data(), false);

    std::optional<Instant> seen;
    auto done = testing::run_state_transaction(
        state,
        [&](Data&, Instant now) -> Result<void> {
            seen = now;
            return {};
        },
        [](const Snapshot&) {});
    ASSERT_OK(done);
    // The transaction is given the corrected now, read from the installed clock.
    EXPECT_EQ(to_rfc3339(*seen), "2026-03-01T08:30:00.250Z");
    // The engine compares this with the monotonic clock of the same port.
    EXPECT_EQ(state.lock_sync_timers()->wanted_since, clock_.monotonic_);

    // Ten minutes ahead of the installed clock, to the millisecond.
    set_clock_correction(state, at("2026-03-01T08:40:00.250Z"));
    EXPECT_EQ(clock_correction_ms(), 600'000);
    EXPECT_EQ(now_rfc3339(), "2026-03-01T08:40:00.250Z");
}

}  // namespace
}  // namespace tamsel::state
