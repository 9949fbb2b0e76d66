// Starting and lengthening quick blocks on a Data being changed, at pinned instants.

#include <functional>

#include "state/blocks.hpp"
#include "state/data.hpp"
#include "state/lock_ops.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

// Berlin winter time (UTC+1); 2026-03-02 is a Monday.
class QuickBlock : public ::testing::Test {
protected:
    // The zone stays set for each test's lifetime, so local clock texts and to_local read in
    // Berlin time.
    testing::ScopedTimeZone zone_{"Europe/Berlin"};
    state::Data data_;

    static Instant at(const std::string& local_time)
    {
        // Builds an instant on the fixed Monday from a local HH:MM with Berlin's winter offset
        // written out. The parse result is dereferenced without a check.
        return *state::parse_instant("2026-03-02T" + local_time + ":00+01:00");
    }
    static std::string utc(const std::string& local_time)
    {
        // Gives the RFC 3339 text form that locks and block ends store.
        return state::to_rfc3339(at(local_time));
    }

    void add_lock(const std::string& id, const std::string& kind, const std::string& start,
                  const std::string& end)
    {
        data_.locks.push_back(
            state::Lock{id, kind, utc(start), utc(end), std::nullopt, "2026-03-01T00:00:00.000Z"});
    }
    void add_schedule(const std::string& start, const std::string& end)
    {
        // One enabled slot on all seven days, so the window is in force on the test's Monday.
        data_.schedules.push_back(state::Schedule{"s1",
                                                  "Work",
                                                  "every",
                                                  {0, 1, 2, 3, 4, 5, 6},
                                                  {{"t1", start, end, true}},
                                                  std::nullopt,
                                                  false,
                                                  "x"});
    }
    // Every lock as "kind start-end" in local time, in list order.
    std::vector<std::string> locks() const
    {
        std::vector<std::string> out;
        for (const auto& lock : data_.locks) {
            auto local = [](const std::string& text) {
                // Stored UTC text is turned back into local time and floored to whole minutes, so
                // the list can be compared with plain HH:MM strings.
                auto t = state::to_local(*state::parse_instant(text));
                return date::format("%H:%M", std::chrono::floor<std::chrono::minutes>(t));
            };
            out.push_back(lock.kind + " " + local(lock.starts_at) + "-" + local(lock.ends_at));
        }
        return out;
    }
};

TEST(CheckBlockMinutes, FiveToSevenHundredTwentyInclusive)
{
    // Both bounds are inclusive: 5 minutes and 720 minutes (12 hours) are accepted.
    for (uint32_t ok : {5u, 30u, 720u}) EXPECT_OK(check_block_minutes(ok));
    // The largest uint32_t is included so a huge count is refused rather than wrapping to a small
    // one.
    for (uint32_t bad : {0u, 4u, 721u, 4294967295u}) {
        auto r = check_block_minutes(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error().text(), "invalid: A block lasts 5 minutes to 12 hours.");
    }
}

TEST_F(QuickBlock, MinutesOutsideFiveToTwelveHoursAreRefusedAndAddNothing)
{
    struct Case {
        uint32_t minutes;
        const char* lock;  // nullptr: refused
    } cases[] = {
        {4, nullptr}, {5, "quick 10:00-10:05"}, {720, "quick 10:00-22:00"}, {721, nullptr}};
    // Both operations are expected to refuse the same out-of-range values with the same text.
    for (auto op : {start_quick_block_at, extend_quick_block}) {
        for (const auto& c : cases) {
            // Reset for every case so a lock from an accepted case cannot turn the next call into
            // a lengthening.
            data_ = state::Data{};
            auto r = op(data_, at("10:00"), c.minutes);
            if (c.lock == nullptr) {
                ASSERT_FALSE(r) << c.minutes;
                EXPECT_EQ(r.error().text(), "invalid: A block lasts 5 minutes to 12 hours.");
                EXPECT_TRUE(data_.locks.empty());
                // A refused call leaves no lock and no pending change behind.
                EXPECT_TRUE(data_.pending.empty());
            } else {
                ASSERT_OK(r);
                EXPECT_EQ(locks(), std::vector<std::string>{c.lock});
            }
        }
    }
}

TEST_F(QuickBlock, AskingAgainLengthensTheRunningBlockInsteadOfAddingOne)
{
    ASSERT_OK(start_quick_block_at(data_, at("10:00"), 30));
    ASSERT_EQ(locks(), std::vector<std::string>{"quick 10:00-10:30"});
    std::string id = data_.locks[0].id;

    // Lengthening adds to the current end, not to now. 10:30 + 20 gives 10:50, then extend adds 15
    // to give 11:05, and the id stays the same.
    ASSERT_OK(start_quick_block_at(data_, at("10:10"), 20));
    ASSERT_OK(extend_quick_block(data_, at("10:20"), 15));
    EXPECT_EQ(locks(), std::vector<std::string>{"quick 10:00-11:05"});
    EXPECT_EQ(data_.locks[0].id, id);
    // One pending change per lock, holding its latest form.
    ASSERT_EQ(data_.pending.size(), 1u);
    EXPECT_EQ(data_.pending[0].kind, "lock");
    EXPECT_EQ(data_.pending[0].id, id);
    // The single pending change carries the block's latest end, 11:05.
    EXPECT_EQ(data_.pending[0].data.find("ends_at")->as_string(), utc("11:05"));
}

TEST_F(QuickBlock, DuringAScheduleTheQuickBlockCarriesOnFromTheWindowEnd)
{
    add_schedule("09:00", "10:00");
    // At 09:30 the schedule window runs until 10:00, so the 30 minutes start at 10:00.
    ASSERT_OK(start_quick_block_at(data_, at("09:30"), 30));
    EXPECT_EQ(locks(), std::vector<std::string>{"quick 10:00-10:30"});

    // At the very end of the window nothing is in force any more: the block starts now.
    data_.locks.clear();
    ASSERT_OK(start_quick_block_at(data_, at("10:00"), 30));
    EXPECT_EQ(locks(), std::vector<std::string>{"quick 10:00-10:30"});
}

TEST_F(QuickBlock, DuringAFocusBlockExtendAddsAQuickBlockAfterIt)
{
    add_lock("f1", "focus", "10:00", "10:25");
    // The running focus lock is left as it is; a separate quick lock starts at its end, 10:25.
    ASSERT_OK(extend_quick_block(data_, at("10:10"), 30));
    EXPECT_EQ(locks(), (std::vector<std::string>{"focus 10:00-10:25", "quick 10:25-10:55"}));
}

TEST_F(QuickBlock, WhileTheBlockIsEndingEarlyAFreshBlockStartsNow)
{
    add_lock("q1", "quick", "09:00", "11:00");
    // The block end for q1 runs from 09:55 to 10:05, which covers 10:00, so q1 is treated as
    // ending early.
    data_.block_ends.push_back(
        state::BlockEnd{"e1", "q1", "rent", 100, utc("09:55"), utc("10:05"), utc("09:55")});
    for (auto op : {start_quick_block_at, extend_quick_block}) {
        // Drops the lock the previous operation added, so each operation starts from q1 alone.
        data_.locks.edit().resize(1);
        ASSERT_OK(op(data_, at("10:00"), 30));
        // Instead of lengthening q1, each operation adds a fresh quick lock starting at 10:00.
        EXPECT_EQ(locks(), (std::vector<std::string>{"quick 09:00-11:00", "quick 10:00-10:30"}));
    }
}

// The windows the change gives for the view after it are the windows of the
// changed Data, on every way a quick block is started: with nothing in force,
// during a schedule, with a quick block running, while a block is ending early.
TEST_F(QuickBlock, TheWindowsGivenWithTheChangeAreThoseOfTheChangedData)
{
    struct Case {
        const char* what;
        std::function<void()> setup;
    };
    const std::vector<Case> cases = {
        {"nothing in force", [] {}},
        {"during a schedule", [this] { add_schedule("09:00", "11:00"); }},
        {"a quick block running", [this] { add_lock("q", "quick", "09:30", "10:30"); }},
        {"a focus block running", [this] { add_lock("f", "focus", "09:30", "10:15"); }},
        {"ending early",
         [this] {
             add_lock("q", "quick", "09:30", "10:30");
             // Setting broken_at marks the running quick block as ending early.
             data_.locks.edit().back().broken_at = utc("09:58");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Data for each case keeps the setups from piling up.
        data_ = Data();
        c.setup();
        auto windows = start_quick_block_with_windows(data_, at("10:00"), 25);
        ASSERT_OK(windows);
        // The windows handed back must equal block_windows computed again on the changed data at
        // the same instant.
        EXPECT_EQ(*windows, block_windows(data_, at("10:00")));
        EXPECT_FALSE(windows->empty());
    }
}

}  // namespace
}  // namespace tamsel::state
