/*
 * Tests run_transaction and the shared AppState. A transaction runs a mutation on the data. On
 * success the new data becomes current, is saved to state.json, is turned into a view that is both
 * returned and emitted, and a sync is requested. On failure the data, the file and the sync
 * request stay as they were, and nothing is emitted. Other tests check request_sync and the clock
 * correction. A server time more than 120000 ms from the system clock, either way, gives a
 * correction; any nearer time gives 0. set_clock_correction writes the file only when the
 * correction changes.
 */
#include "state/app_state.hpp"

#include <thread>

#include "state/store.hpp"
#include "state/transaction.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

using testing::read_file;
using testing::TempDir;

// The view a test transaction builds: the streak it saw and whether the timer
// lock could be taken under the state lock.
struct View {
    // The streak value the view builder read from the data handed to it.
    uint32_t streak;
};

// run_transaction calls this builder after the mutation. Its result is both returned and passed to
// the emit callback.
View build_view(AppState& state, const Data& data, Instant)
{
    (void)state.lock_sync_timers()->online;  // the lock order allows this
    return View{data.streak};
}

TEST(Transaction, SuccessSwapsSavesEmitsAndRequestsASync)
{
    TempDir tmp;
    AppState state(tmp.path(), default_data(), false);
    std::vector<uint32_t> emitted;
    auto view = run_transaction(
        state,
        [](Data& d, Instant) -> Result<void> {
            d.streak = 5;
            return {};
        },
        build_view, [&](const View& v) { emitted.push_back(v.streak); });
    ASSERT_OK(view);
    EXPECT_EQ(view->streak, 5u);
    EXPECT_EQ(emitted, std::vector<uint32_t>{5});
    EXPECT_EQ(load_state(tmp.path()).streak, 5u);
    // A successful transaction leaves a pending sync request behind.
    EXPECT_TRUE(state.lock_sync_timers()->wanted_since.has_value());
}

TEST(Transaction, FailureLeavesDataFileAndPagesUntouched)
{
    TempDir tmp;
    AppState state(tmp.path(), default_data(), false);
    auto first = run_transaction(
        state,
        [](Data& d, Instant) -> Result<void> {
            d.streak = 1;
            return {};
        },
        build_view, [](const View&) {});
    ASSERT_OK(first);
    // Clears the request left by the first transaction, so the check at the end shows whether the
    // failing one made a new request.
    state.lock_sync_timers()->wanted_since.reset();
    // Saved byte for byte, so even a rewrite with the same content would show up.
    std::string saved = read_file(tmp.path() / "state.json");

    int emits = 0;
    auto failed = run_transaction(
        state,
        [](Data& d, Instant) -> Result<void> {
            d.streak = 99;
            d.tasks.clear();
            return fail("invalid", "No.");
        },
        build_view, [&](const View&) { ++emits; });
    ASSERT_FALSE(failed);
    // The error text is the code and the message joined by ": ".
    EXPECT_EQ(failed.error().text(), "invalid: No.");
    EXPECT_EQ(emits, 0);
    EXPECT_EQ(state.lock_data()->streak, 1u);
    EXPECT_EQ(read_file(tmp.path() / "state.json"), saved);
    EXPECT_FALSE(state.lock_sync_timers()->wanted_since.has_value());
}

TEST(Transaction, ConcurrentTransactionsEachSeeTheOthersResult)
{
    TempDir tmp;
    AppState state(tmp.path(), default_data(), false);
    // Two threads each add 25, so 50 is expected in memory and on disk. A lost update between the
    // threads would leave a smaller number.
    constexpr int PER_THREAD = 25;
    auto work = [&] {
        for (int i = 0; i < PER_THREAD; ++i) {
            auto r = run_transaction(
                state,
                [](Data& d, Instant) -> Result<void> {
                    ++d.streak;
                    return {};
                },
                build_view, [](const View&) {});
            ASSERT_TRUE(r.has_value());
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(state.lock_data()->streak, 2u * PER_THREAD);
    EXPECT_EQ(load_state(tmp.path()).streak, 2u * PER_THREAD);
}

TEST(AppState, RequestSyncKeepsTheFirstInstant)
{
    TempDir tmp;
    AppState state(tmp.path(), default_data(), false);
    // A freshly built state starts with hosts_dirty set and hosts_ok clear.
    EXPECT_TRUE(state.hosts_dirty->load());
    EXPECT_FALSE(state.hosts_ok.load());
    request_sync(state);
    auto first = state.lock_sync_timers()->wanted_since;
    request_sync(state);
    EXPECT_EQ(state.lock_sync_timers()->wanted_since, first);
}

TEST(ClockCorrection, ThresholdTable)
{
    // In each case the server time is the system time shifted by server_minus_system milliseconds.
    Instant system = *parse_instant("2026-03-01T12:00:00.000Z");
    using std::chrono::milliseconds;
    struct Case {
        int64_t server_minus_system;
        int64_t correction;
    } cases[] = {
        {90000, 0},         {120000, 0},        {120001, 120001}, {-120000, 0},
        {-120001, -120001}, {-600000, -600000}, {0, 0},
    };
    // A gap of up to 120000 ms either way gives 0. Beyond that the full gap is the correction, for
    // example 120001 gives 120001 and -600000 gives -600000.
    for (const auto& c : cases)
        EXPECT_EQ(correction_for(system + milliseconds(c.server_minus_system), system),
                  c.correction)
            << c.server_minus_system;
}

TEST(ClockCorrection, ChangedCorrectionIsStoredAndSavedEqualOneWritesNothing)
{
    TempDir tmp;
    AppState state(tmp.path(), default_data(), false);
    // Starts from 300000 so that going back to 0 is a change, which must be stored and saved.
    store_clock_correction(300000);
    // Ninety seconds ahead counts as none: the correction returns to 0 and is saved.
    set_clock_correction(state, system_now() + std::chrono::seconds(90));
    EXPECT_EQ(clock_correction_ms(), 0);
    EXPECT_EQ(load_state(tmp.path()).clock_offset_ms, 0);

    // With the file removed, any write would recreate it. 30 s ahead also gives 0, the same as the
    // current correction, so nothing may be written.
    std::filesystem::remove(tmp.path() / "state.json");
    set_clock_correction(state, system_now() + std::chrono::seconds(30));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "state.json"));

    // Ten minutes behind gives about -600000. The 1 s allowed in the checks covers time that
    // passes between system_now and the call. The correction is reset to 0 before the checks, so a
    // failing check cannot leave it set for later tests.
    set_clock_correction(state, system_now() - std::chrono::minutes(10));
    int64_t c = clock_correction_ms();
    store_clock_correction(0);
    EXPECT_LE(c, -599000);
    EXPECT_GE(c, -600000);
    EXPECT_EQ(state.lock_data()->clock_offset_ms, c);
}

}  // namespace
}  // namespace tamsel::state
