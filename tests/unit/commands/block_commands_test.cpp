// The quick-block and end-early commands through the frame, on a real AppState in a
// temporary data directory, at the current time.

#include "commands/block_commands.hpp"

#include <atomic>
#include <filesystem>
#include <limits>
#include <thread>

#include "base/json_parse.hpp"
#include "base/try.hpp"
#include "commands/block_running.hpp"
#include "commands/frame.hpp"
#include "platform/sim/recording_shell.hpp"
#include "state/store.hpp"
#include "support/testing.hpp"
#include "sync/api_client.hpp"
#include "unit/sync/fake_server.hpp"

namespace tamsel::commands {
namespace {

using namespace std::chrono_literals;
using state::Instant;

json::Value parse(std::string_view text)
{
    return TAMSEL_MUST(json::parse_json(text));
}

// The value under a path of keys, or null when a key is missing.
const json::Value* find(const json::Value& value, std::initializer_list<std::string_view> path)
{
    // Once a key is missing, at stays null and later keys are skipped, so a short path never
    // dereferences null.
    const json::Value* at = &value;
    for (auto key : path)
        if (at != nullptr) at = at->find(key);
    return at;
}

class BlockCommands : public ::testing::Test {
protected:
    testing::TempDir dir_;
    // app_ starts from empty Data and no state file, so saved() reports whether any command wrote.
    state::AppState app_{dir_.path(), state::Data{}, false};
    platform::sim::RecordingEvents events_;
    platform::sim::RecordingNotifier notifier_;
    // Nothing listens here: a test that reaches the server gives its own client.
    sync::ApiClient offline_api_{"http://127.0.0.1:1"};
    // call() asks api() each time, so SignedInEndEarly can swap in a client aimed at its fake
    // server by overriding this.
    virtual const sync::ApiClient& api() const { return offline_api_; }

    Reply call(CommandFn command, std::string_view args)
    {
        CommandContext context{app_, events_, notifier_, api()};
        return command(context, parse(args));
    }
    state::Data data() { return *app_.lock_data(); }
    template <typename F>
    void edit(F&& change)
    {
        // The lock is held only for the change. edit neither saves nor emits, so tests can set up
        // state without producing events.
        auto data = app_.lock_data();
        change(*data);
    }
    bool saved() const { return std::filesystem::exists(dir_.path() / "state.json"); }
    bool sync_wanted() { return app_.lock_sync_timers()->wanted_since.has_value(); }

    // A quick block and a focus block in force now, both started a little earlier.
    void two_blocks_running()
    {
        // The quick block runs from 10 minutes ago to 50 minutes ahead, and the focus block from 5
        // minutes ago to 20 minutes ahead. Both are in force now, and the streak of 4 shows
        // whether an early end resets it.
        Instant now = state::clock_now();
        auto lock = [&](const char* id, const char* kind, auto from, auto to) {
            return state::Lock{id,
                               kind,
                               state::to_rfc3339(now + from),
                               state::to_rfc3339(now + to),
                               std::nullopt,
                               "2026-01-01T00:00:00.000Z"};
        };
        edit([&](state::Data& d) {
            d.locks = {lock("q1", "quick", -10min, 50min), lock("f1", "focus", -5min, 20min)};
            d.streak = 4;
        });
    }
    // The wait counts from the first reading of the clock, a moment before ended_at.
    static std::chrono::minutes wait_of(const state::BlockEnd& end)
    {
        // Rounding to whole minutes absorbs the short gap between the two clock readings, so a
        // 5-minute wait compares equal to 5min.
        return std::chrono::round<std::chrono::minutes>(*state::parse_instant(end.wait_until) -
                                                        *state::parse_instant(end.ended_at));
    }
};

TEST_F(BlockCommands, StartQuickBlockAnswersSavesAndEmitsTheSnapshot)
{
    auto reply = call(start_quick_block, R"({"minutes": 30})");
    ASSERT_OK(reply);
    json::Value snapshot = parse(*reply);
    ASSERT_NE(find(snapshot, {"block_stretch", "source_ids"}), nullptr) << *reply;
    ASSERT_NE(find(snapshot, {"locks"}), nullptr);
    EXPECT_EQ(find(snapshot, {"locks"})->as_array().size(), 1u);

    auto events = events_.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "state_changed");
    // The emitted state_changed payload is the same snapshot text the command returned.
    EXPECT_EQ(events[0].payload, *reply);
    EXPECT_TRUE(sync_wanted());
    // After the command, the state loaded from disk has the same locks as memory, so the start was
    // saved.
    EXPECT_EQ(state::load_state(dir_.path()).locks, data().locks);
    ASSERT_EQ(data().locks.size(), 1u);
    EXPECT_EQ(data().locks[0].kind, "quick");
}

TEST_F(BlockCommands, RefusedArgumentsAndMinutesChangeNothing)
{
    struct Case {
        CommandFn command;
        const char* args;
        const char* error;
    } cases[] = {
        {start_quick_block, R"({"minutes": 4})", "invalid: A block lasts 5 minutes to 12 hours."},
        {extend_block, R"({"minutes": 721})", "invalid: A block lasts 5 minutes to 12 hours."},
        {start_quick_block, R"({"minutes": -5})",
         "invalid args `minutes` for command `start_quick_block`: invalid value: integer `-5`, "
         "expected u32"},
        {extend_block, R"({"minutes": 30.5})",
         "invalid args `minutes` for command `extend_block`: invalid type: floating point "
         "`30.5`, expected u32"},
        {start_quick_block, R"({"minutes": 4294967296})",
         "invalid args `minutes` for command `start_quick_block`: invalid value: integer "
         "`4294967296`, expected u32"},
        {extend_block, R"({})",
         "invalid args `minutes` for command `extend_block`: command extend_block missing "
         "required key minutes"},
        {end_block_early, R"({"reason": 5})",
         "invalid args `reason` for command `end_block_early`: invalid type: integer `5`, "
         "expected a string"},
        {end_block_early, R"({"reason": " \n "})", "invalid: Say why in a few words."},
        {end_block_early, R"({"reason": "rent"})", "invalid: Nothing is blocked right now."},
    };
    // The cases fall into four groups. Ranges are checked after the value is read: -5, 30.5 and
    // 4294967296 (one past the u32 maximum) fail in reading, while 4 and 721 fail the 5-to-720
    // check. A missing key fails in reading, and a blank reason fails after trimming. With no
    // locks, rent is refused as nothing blocked.
    for (const auto& c : cases) {
        auto reply = call(c.command, c.args);
        ASSERT_FALSE(reply) << c.args;
        EXPECT_EQ(reply.error().text(), c.error);
    }
    // None of the refusals touched memory, emitted, saved or asked for a sync.
    EXPECT_TRUE(data().locks.empty());
    EXPECT_TRUE(events_.events().empty());
    EXPECT_FALSE(saved());
    EXPECT_FALSE(sync_wanted());
}

TEST_F(BlockCommands, EndingEarlySignedOutChargesTheLocalBalanceOnce)
{
    two_blocks_running();
    edit([](state::Data& d) { d.local_balance_cents = 150; });

    // Both running blocks get an end, in lock order. The quick block costs 100 cents and the focus
    // block nothing, so 150 - 100 = 50 remains. The reason is trimmed and the streak drops to 0.
    auto reply = call(end_block_early, R"({"reason": "  pay the rent  "})");
    ASSERT_OK(reply);
    state::Data after = data();
    ASSERT_EQ(after.block_ends.size(), 2u);
    EXPECT_EQ(after.block_ends[0].source_id, "q1");
    EXPECT_EQ(after.block_ends[1].source_id, "f1");
    EXPECT_EQ(after.block_ends[0].cost_cents, 100);
    EXPECT_EQ(after.block_ends[1].cost_cents, 0);
    for (const auto& end : after.block_ends) {
        EXPECT_EQ(end.reason, "pay the rent");
        // Each end waits 5 minutes: the EndEarlyWait test shows any setting other than 5, 10 or 20
        // falls back to 5.
        EXPECT_EQ(wait_of(end), 5min);
        EXPECT_EQ(end.updated_at, end.ended_at);
    }
    EXPECT_NE(after.block_ends[0].id, after.block_ends[1].id);
    EXPECT_EQ(after.local_balance_cents, 50);
    EXPECT_EQ(after.streak, 0u);
    // The server learns of it through the request, not the change queue.
    EXPECT_TRUE(after.pending.empty());
    json::Value snapshot = parse(*reply);
    const json::Value* ending_at = find(snapshot, {"block_stretch", "ending_at"});
    ASSERT_NE(ending_at, nullptr) << *reply;
    // The snapshot's ending_at is the first end's wait_until.
    EXPECT_EQ(ending_at->as_string(), after.block_ends[0].wait_until);
    EXPECT_EQ(events_.events().size(), 1u);

    // Again while the block is ending: the same view, nothing charged or emitted.
    auto again = call(end_block_early, R"({"reason": "still rent"})");
    // While the blocks are ending, a repeat call returns the same ending_at. It changes no data,
    // even with a new reason, and emits nothing.
    ASSERT_OK(again);
    EXPECT_EQ(data(), after);
    json::Value same = parse(*again);
    ASSERT_NE(find(same, {"block_stretch", "ending_at"}), nullptr);
    EXPECT_EQ(*find(same, {"block_stretch", "ending_at"}), *ending_at);
    EXPECT_EQ(events_.events().size(), 1u);
}

TEST_F(BlockCommands, ConcurrentEndsSignedOutChargeOnce)
{
    two_blocks_running();
    edit([](state::Data& d) { d.local_balance_cents = 250; });
    std::vector<std::thread> callers;
    std::atomic<int> ok{0};
    // Eight threads race on the same two blocks. All succeed, but only one early end is charged:
    // 250 - 100 = 150, and the two recorded costs add up to 100.
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([&] {
            if (call(end_block_early, R"({"reason": "rent"})")) ++ok;
        });
    for (auto& t : callers) t.join();
    EXPECT_EQ(ok.load(), 8);
    state::Data after = data();
    EXPECT_EQ(after.local_balance_cents, 150);
    ASSERT_EQ(after.block_ends.size(), 2u);
    EXPECT_EQ(after.block_ends[0].cost_cents + after.block_ends[1].cost_cents, 100);
}

TEST_F(BlockCommands, EndingEarlySignedOutWithUnderOneDollarIsRefused)
{
    two_blocks_running();
    edit([](state::Data& d) { d.local_balance_cents = 99; });
    state::Data before = data();

    // 99 cents is one short of the 100 an early end costs, so the call is refused. The data, the
    // events and the disk all stay as they were.
    auto reply = call(end_block_early, R"({"reason": "rent"})");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(),
              "insufficient_balance: Ending early costs $1. Top up your balance first.");
    EXPECT_EQ(data(), before);
    EXPECT_TRUE(events_.events().empty());
    EXPECT_FALSE(saved());
}

TEST_F(BlockCommands, EndingEarlyUsesTheWaitSetting)
{
    two_blocks_running();
    edit([](state::Data& d) {
        d.local_balance_cents = 100;
        d.settings.end_early_wait_min = 20;
    });
    // A stored 20 is one of the accepted waits and is used as is. Exactly 100 cents is enough and
    // leaves 0.
    ASSERT_OK(call(end_block_early, R"({"reason": "rent"})"));
    EXPECT_EQ(wait_of(data().block_ends.at(0)), 20min);
    EXPECT_EQ(data().local_balance_cents, 0);
}

class SignedInEndEarly : public BlockCommands {
protected:
    // server_ is declared before api_ so its base URL exists when the client is built.
    sync::testing::FakeServer server_;

    sync::ApiClient api_{server_.base_url(), {2s, 5s}};
    const sync::ApiClient& api() const override { return api_; }

    void SetUp() override
    {
        // The header below reads "Bearer tok-9", so the trailing newline in the file is not sent.
        testing::write_file(dir_.path() / "session", "tok-9\n");
        two_blocks_running();
        edit([](state::Data& d) {
            d.account.signed_in = true;
            d.account.balance_cents = 500;
            // The local 40 cents is below the 100 an early end costs. The server does the charging
            // here, and the local balance is left untouched.
            d.local_balance_cents = 40;
        });
    }
};

TEST_F(SignedInEndEarly, TheServerChargesAndItsBalanceAndWaitAreKept)
{
    // Set on the server's thread; the reply reaches the test through a socket,
    // which the thread checker cannot see as ordering the two.
    std::atomic<bool> lock_was_free = false;
    // is_block_running takes the state lock. If the command held that lock across the request,
    // this handler would wait on it and lock_was_free would not be set in time.
    server_.on_request([&](const httplib::Request&, httplib::Response& res) {
        // Would wait for the command if it held the state lock across the request.
        is_block_running(app_);
        lock_was_free = true;
        res.set_content(
            R"({"data": {"balance_cents": 1234, "wait_until": "2030-01-01T08:00:00+02:00"}})",
            "application/json");
    });

    ASSERT_OK(call(end_block_early, R"({"reason": " pay rent "})"));
    EXPECT_TRUE(lock_was_free.load());
    auto received = server_.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, "/v1/blocks/end-early");
    // The reason is sent trimmed, with the source ids in lock order. The idempotency key has the
    // 36-character length of a hyphenated identifier.
    EXPECT_EQ(received[0].body, R"({"reason":"pay rent","source_ids":["q1","f1"]})");
    auto auth = received[0].headers.find("Authorization");
    ASSERT_NE(auth, received[0].headers.end());
    EXPECT_EQ(auth->second, "Bearer tok-9");
    auto key = received[0].headers.find("Idempotency-Key");
    ASSERT_NE(key, received[0].headers.end());
    EXPECT_EQ(key->second.size(), 36u);

    state::Data after = data();
    ASSERT_EQ(after.block_ends.size(), 2u);
    // The server's wait of 08:00 at +02:00 is stored as the same instant in UTC, 06:00Z. The
    // balance comes from the reply, while the local balance stays at 40.
    EXPECT_EQ(after.block_ends[0].wait_until, "2030-01-01T06:00:00.000Z");
    EXPECT_EQ(after.account.balance_cents, 1234);
    EXPECT_EQ(after.local_balance_cents, 40);
    EXPECT_EQ(after.streak, 0u);
}

TEST_F(SignedInEndEarly, AnUnreadableWaitFallsBackToTheLocalWait)
{
    // An unreadable wait_until is not an error. The local 5-minute wait is used instead, and the
    // reply's balance of 0 is still stored.
    server_.reply(200, R"({"data": {"balance_cents": 0, "wait_until": "soon"}})");
    ASSERT_OK(call(end_block_early, R"({"reason": "rent"})"));
    EXPECT_EQ(wait_of(data().block_ends.at(0)), 5min);
    EXPECT_EQ(data().account.balance_cents, 0);
}

// Only the attempt's key is kept, saved before the first request, so that every
// attempt for this block sends the same one.
TEST_F(SignedInEndEarly, FailuresOfTheCallStoreNothingButTheKeyOfTheAttempt)
{
    state::Data before = data();
    server_.reply(402,
                  R"({"error": {"code": "insufficient_balance", "message": "Top up first."}})");
    // A 402 error reply passes through as code and message.
    auto reply = call(end_block_early, R"({"reason": "rent"})");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(), "insufficient_balance: Top up first.");

    // This reply has data but no wait_until and is refused as unexpected. Only an unreadable wait
    // falls back, as the previous test shows.
    server_.reply(200, R"({"data": {"balance_cents": 7}})");
    reply = call(end_block_early, R"({"reason": "rent"})");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(), "invalid: Unexpected reply from Tamsel (HTTP 200).");

    // Without the session file the command fails before sending, though account.signed_in is still
    // true. That is why only two requests arrive.
    std::filesystem::remove(dir_.path() / "session");
    reply = call(end_block_early, R"({"reason": "rent"})");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(), "not_signed_in: Sign in to do this.");
    auto received = server_.received();
    ASSERT_EQ(received.size(), 2u);
    const auto key_of = [](const auto& request) {
        auto key = request.headers.find("Idempotency-Key");
        return key == request.headers.end() ? std::string() : key->second;
    };
    EXPECT_FALSE(key_of(received[0]).empty());
    // Both attempts sent the same key, because it is saved before the first request.
    EXPECT_EQ(key_of(received[0]), key_of(received[1]));

    state::Data after = data();
    ASSERT_TRUE(after.end_early_key);
    EXPECT_EQ(after.end_early_key->key, key_of(received[0]));
    // The key is in the state file as well as in memory. Apart from that key, nothing differs from
    // the starting data.
    EXPECT_EQ(state::load_state(dir_.path()).end_early_key, after.end_early_key);
    after.end_early_key.reset();
    EXPECT_EQ(after, before);
    EXPECT_TRUE(events_.events().empty());
}

TEST_F(BlockCommands, GetStateWritesEmitsAndRequestsNothing)
{
    two_blocks_running();
    auto reply = call(get_state, "{}");
    ASSERT_OK(reply);
    json::Value snapshot = parse(*reply);
    EXPECT_NE(find(snapshot, {"account"}), nullptr);
    EXPECT_NE(find(snapshot, {"settings"}), nullptr);
    const json::Value* sources = find(snapshot, {"block_stretch", "source_ids"});
    ASSERT_NE(sources, nullptr) << *reply;
    EXPECT_EQ(sources->as_array().size(), 2u);
    // get_state only reads. It neither saves, emits nor asks for a sync.
    EXPECT_FALSE(saved());
    EXPECT_TRUE(events_.events().empty());
    EXPECT_FALSE(sync_wanted());
}

TEST_F(BlockCommands, IsBlockRunningFollowsTheStretch)
{
    EXPECT_FALSE(is_block_running(app_));
    two_blocks_running();
    EXPECT_TRUE(is_block_running(app_));
}

TEST_F(BlockCommands, AChangeThatCannotBeSavedIsRefusedAndDropped)
{
    ASSERT_OK(call(start_quick_block, R"({"minutes": 30})"));
    const state::Data before = data();
    const std::string on_disk = testing::read_file(dir_.path() / "state.json");
    app_.lock_sync_timers()->wanted_since.reset();
    const size_t events_before = events_.events().size();
    // The save cannot create state.tmp while a directory stands at that name.
    std::filesystem::create_directory(dir_.path() / "state.tmp");

    for (int i = 0; i < 3; ++i) {
        auto reply = call(extend_block, R"({"minutes": 15})");
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().code, "invalid");
        // A failed save is reported with code invalid and the cause inside "Couldn't save your
        // change (…)."
        EXPECT_TRUE(reply.error().message.starts_with("Couldn't save your change ("))
            << reply.error().message;
        EXPECT_TRUE(reply.error().message.ends_with(").")) << reply.error().message;
    }
    // Memory and disk agree: what was not saved was not kept, emitted or queued.
    EXPECT_EQ(data(), before);
    EXPECT_EQ(testing::read_file(dir_.path() / "state.json"), on_disk);
    EXPECT_EQ(events_.events().size(), events_before);
    EXPECT_FALSE(sync_wanted());

    std::filesystem::remove(dir_.path() / "state.tmp");
    // Once the obstacle is gone the same extension succeeds, and disk again matches memory.
    ASSERT_OK(call(extend_block, R"({"minutes": 15})"));
    EXPECT_EQ(state::load_state(dir_.path()).locks, data().locks);
}

TEST_F(BlockCommands, ADamagedClockCorrectionStillBlocks)
{
    for (int64_t damaged :
         {int64_t{1'000'000'000'000'000}, int64_t{-1'000'000'000'000'000},
          std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
        SCOPED_TRACE(damaged);
        edit([](state::Data& d) { d.locks.clear(); });
        // The correction is stored outside app_, so it affects every later call.
        state::store_clock_correction(damaged);
        auto reply = call(start_quick_block, R"({"minutes": 30})");
        const bool running = is_block_running(app_);
        const state::Data after = data();
        // The correction is reset before any ASSERT. An assertion that returns early would
        // otherwise leave a damaged correction for the following tests.
        state::store_clock_correction(0);
        ASSERT_OK(reply);
        EXPECT_NE(find(parse(*reply), {"block_stretch", "source_ids"}), nullptr) << *reply;
        EXPECT_TRUE(running);
        ASSERT_EQ(after.locks.size(), 1u);
        // Every stamp reads back as an instant.
        EXPECT_TRUE(state::parse_instant(after.locks[0].starts_at)) << after.locks[0].starts_at;
        EXPECT_TRUE(state::parse_instant(after.locks[0].ends_at)) << after.locks[0].ends_at;
        EXPECT_TRUE(state::parse_instant(after.locks[0].updated_at)) << after.locks[0].updated_at;
    }
}

TEST(EndEarlyWait, OnlyFiveTenOrTwentyMinutesCount)
{
    struct Case {
        uint32_t stored, used;
    } cases[] = {{5, 5}, {10, 10}, {20, 20}, {0, 5}, {7, 5}, {30, 5}};
    for (const auto& c : cases) {
        state::Data data;
        data.settings.end_early_wait_min = c.stored;
        // Only 5, 10 and 20 are used as stored. 0, 7 and 30 all become 5.
        EXPECT_EQ(end_early_wait_minutes(data), c.used) << c.stored;
    }
}

}  // namespace
}  // namespace tamsel::commands
