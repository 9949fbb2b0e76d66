// Sync passes and sign-in against the reference account server on loopback.

#include "sync/sync_pass.hpp"

#include <future>
#include <thread>

#include "base/json_parse.hpp"
#include "base/try.hpp"
#include "device_fixture.hpp"
#include "platform/sim/manual_clock.hpp"
#include "state/lock_ops.hpp"
#include "state/store.hpp"
#include "support/reference_server.hpp"
#include "sync/session.hpp"
#include "sync/sign_in.hpp"

namespace tamsel::sync {
namespace {

using namespace std::chrono_literals;
using tamsel::testing::ReferenceServer;
using testing::Device;

constexpr const char* EMAIL = "ann@example.com";
constexpr const char* PASSWORD = "secret";

// Signs in the way the app does: posts the email and PASSWORD to the login path through the
// device's client, turns an API failure into a plain error, and on success hands the reply to
// after_sign_in, whose result is returned. The default email is the account SetUp creates.
Result<std::string> sign_in(Device& device, const char* email = EMAIL)
{
    json::Value body = json::Value::object();
    body.push("email", email);
    body.push("password", PASSWORD);
    ApiRequest login{.body = &body, .method = Method::Post, .path = "/v1/auth/login", .token = {}};
    auto auth = api_call<AuthResp>(device.api, login);
    if (!auth) return tl::unexpected(auth.error().to_error());
    return after_sign_in(device.context, *auth);
}

class SyncPass : public ::testing::Test {
protected:
    // Each test gets a new fixture and so a new server; the account starts with 500, which the
    // first test reads back as balance_cents.
    void SetUp() override { server_.add_account(EMAIL, PASSWORD, 500); }
    ReferenceServer server_;
};

// The task and the lifetime block exist before sign-in, so sign-in itself must queue and upload
// them.
TEST_F(SyncPass, SignInUploadsEveryLocalRecordOnceAndNothingAgain)
{
    Device a(server_.base_url());
    a.put_task("t1", "Write", "2026-03-01T10:00:00.000Z");
    a.edit([](state::Data& d) {
        d.lifetime.push_back(state::LifetimeBlock{"l1", "x.com", "2026-03-01T10:00:00.000Z"});
    });
    ASSERT_OK(sign_in(a));

    auto account = server_.account(EMAIL);
    ASSERT_TRUE(account);
    // The default list, the task, the lifetime block and the settings; each once.
    EXPECT_EQ(account->accepted.size(), 4u);
    // A set drops repeated ids, so equal sizes mean the server accepted no record twice.
    std::set<std::string> unique(account->accepted.begin(), account->accepted.end());
    EXPECT_EQ(unique.size(), account->accepted.size());

    state::Data d = a.data();
    EXPECT_TRUE(d.account.signed_in);
    EXPECT_EQ(d.account.email, EMAIL);
    EXPECT_EQ(d.account.balance_cents, 500);
    EXPECT_TRUE(d.pending.empty());
    EXPECT_TRUE(d.account.sync_since.has_value());
    EXPECT_TRUE(d.account.last_sync_at.has_value());
    EXPECT_TRUE(a.app.lock_sync_timers()->online);
    // The session token is written to the device's directory, where later passes read it.
    EXPECT_EQ(read_session_token(a.dir.path()).has_value(), true);
    EXPECT_FALSE(a.events.events().empty());

    // Signing in again as the same user with a cursor re-queues nothing.
    ASSERT_OK(sign_in(a));
    EXPECT_EQ(server_.account(EMAIL)->accepted.size(), 4u);
    // The server keeps the last heartbeat body as text; the device reports its platform, name and
    // app version in it.
    json::Value heartbeat = TAMSEL_MUST(json::parse_json(server_.last_heartbeat()));
    EXPECT_EQ(heartbeat.find("platform")->as_string(), "linux");
    EXPECT_EQ(heartbeat.find("name")->as_string(), "Test Mac");
    EXPECT_EQ(heartbeat.find("app_version")->as_string(), "0.2.0");
}

TEST_F(SyncPass, TwoDevicesOfOneAccountConverge)
{
    Device a(server_.base_url());
    Device b(server_.base_url());
    ASSERT_OK(sign_in(a));
    ASSERT_OK(sign_in(b));

    // Both devices are already signed in, so these edits reach the server only through sync_once.
    a.put_task("t1", "Write", "2026-03-01T10:00:00.000Z");
    a.edit([](state::Data& d) {
        state::Schedule s;
        s.id = "s1";
        s.days_preset = "every";
        s.updated_at = "2026-03-01T10:00:00.000Z";
        d.schedules.push_back(s);
        // Each record is queued right after it is added; a record left out of pending would stay
        // on this device only.
        state::queue_change(d, "schedule", s.id, record::to_value(s), s.updated_at, false);
        state::LifetimeBlock l{"l1", "x.com", "2026-03-01T10:00:00.000Z"};
        d.lifetime.push_back(l);
        state::queue_change(d, "lifetime", l.id, record::to_value(l), l.confirmed_at, false);
        d.settings.end_early_wait_min = 20;
        // Newer than b's own settings, which b uploaded at its sign-in.
        d.settings.updated_at = state::now_rfc3339();
        state::queue_change(d, "settings", "settings", record::to_value(d.settings),
                            d.settings.updated_at, false);
    });
    // a uploads before b pulls; in the other order b would not yet see a's changes.
    ASSERT_OK(sync_once(a.context));
    ASSERT_OK(sync_once(b.context));
    state::Data da = a.data();
    state::Data db = b.data();
    EXPECT_EQ(db.tasks, da.tasks);
    EXPECT_EQ(db.schedules, da.schedules);
    EXPECT_EQ(db.lifetime, da.lifetime);
    EXPECT_EQ(db.settings, da.settings);

    // And back: an edit on b reaches a.
    b.put_task("t1", "Write more", "2026-03-01T11:00:00.000Z");
    ASSERT_OK(sync_once(b.context));
    ASSERT_OK(sync_once(a.context));
    EXPECT_EQ(a.data().tasks.at(0).title, "Write more");
    EXPECT_TRUE(a.data().pending.empty());
}

TEST_F(SyncPass, ARefusedChangeIsUndoneNotifiedAndRemembered)
{
    Device a(server_.base_url());
    ASSERT_OK(sign_in(a));
    // The refusal is set up before the edit, so the very next upload of task t1 is turned down
    // with this code and message.
    server_.refuse("task", "t1", "today_locked", "Today is locked.");
    a.put_task("t1", "Write", "2026-03-01T10:00:00.000Z");
    ASSERT_OK(sync_once(a.context));
    state::Data d = a.data();
    // The refused task is taken back out of local state and off the queue, though the pass itself
    // succeeds.
    EXPECT_TRUE(d.tasks.empty());
    EXPECT_TRUE(d.pending.empty());
    // The stored error joins the code and the message with ": ".
    EXPECT_EQ(d.last_error, "today_locked: Today is locked.");
    auto notes = a.notifier.notifications();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().title, "A change didn't sync");
    EXPECT_EQ(notes.back().body, "Today is locked.");
}

TEST_F(SyncPass, AnExpiredSessionSignsOut)
{
    Device a(server_.base_url());
    ASSERT_OK(sign_in(a));
    a.put_task("t1", "Write", "2026-03-01T10:00:00.000Z");
    // Every token the server gave out stops working, so the next pass gets a session-expired
    // answer.
    server_.expire_tokens();
    auto synced = sync_once(a.context);
    ASSERT_FALSE(synced);
    EXPECT_EQ(synced.error().text(), "not_signed_in: Session expired.");
    state::Data d = a.data();
    EXPECT_FALSE(d.account.signed_in);
    // Signing out drops the queued task and deletes the session file.
    EXPECT_TRUE(d.pending.empty());
    EXPECT_EQ(d.last_error, "not_signed_in: Session expired.");
    EXPECT_FALSE(std::filesystem::exists(a.dir.path() / "session"));

    // Signed out, a pass sends nothing.
    size_t before = server_.count("/v1/sync");
    auto again = sync_once(a.context);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text(), "not_signed_in: Sign in to sync.");
    EXPECT_EQ(server_.count("/v1/sync"), before);
}

TEST_F(SyncPass, OfflineKeepsTheQueueAndMarksTheServerUnreachable)
{
    Device a(server_.base_url());
    ASSERT_OK(sign_in(a));
    // A device whose base URL is loopback port 1, where the test expects nothing to answer;
    // copying a's state and writing a session file makes it look signed in.
    Device offline("http://127.0.0.1:1");
    offline.edit([&](state::Data& d) { d = a.data(); });
    tamsel::testing::write_file(offline.dir.path() / "session", "tok");
    // Set to true first so the test can see the failed pass turn it off.
    offline.app.lock_sync_timers()->online = true;
    offline.put_task("t1", "Write", "2026-03-01T10:00:00.000Z");
    auto synced = sync_once(offline.context);
    ASSERT_FALSE(synced);
    EXPECT_EQ(synced.error().code, "offline");
    EXPECT_FALSE(offline.app.lock_sync_timers()->online);
    EXPECT_EQ(offline.data().pending.size(), 1u);
    // Unlike a refusal or an expired session, being offline leaves last_error empty and keeps the
    // queue for a later pass.
    EXPECT_EQ(offline.data().last_error, std::nullopt);
    EXPECT_FALSE(offline.app.sync_running.load());
    // The running flag is cleared and the time of the attempt is recorded even though the pass
    // failed.
    EXPECT_TRUE(offline.app.lock_sync_timers()->last_sync.has_value());
}

TEST_F(SyncPass, AHungServerEndsThePassByTheTimeoutAndTheNextPassRuns)
{
    Device a(server_.base_url());
    ASSERT_OK(sign_in(a));
    a.put_task("t1", "Write", "2026-03-01T10:00:00.000Z");
    // Until release, the server does not answer requests to /v1/sync.
    server_.hang("/v1/sync");
    // Short limits for the pass that meets the hung server only: the sign-in and
    // the pass after it talk to a server that answers, however slowly a loaded
    // machine lets it.
    ApiClient impatient(server_.base_url(), ApiTimeouts{1000ms, 500ms});
    // Shares device a's app state, events and notifier but talks through the impatient client, so
    // only this one pass uses the short timeouts.
    SyncContext hung{a.app, impatient, a.events, a.notifier,
                     [] { return std::string("Test Mac"); }};
    auto synced = sync_once(hung);
    ASSERT_FALSE(synced);
    // A timed-out request is reported with the same "offline" code as a refused connection, and
    // the task stays queued.
    EXPECT_EQ(synced.error().code, "offline");
    EXPECT_EQ(a.data().pending.size(), 1u);
    server_.release();
    ASSERT_OK(sync_once(a.context));
    EXPECT_TRUE(a.data().pending.empty());
    EXPECT_EQ(server_.account(EMAIL)->accepted.size(), 3u);  // list, settings, task
}

TEST_F(SyncPass, OnePassAtATimeAndEditsDuringAPassStayQueued)
{
    // Long client timeouts keep the first pass waiting at the hung server; busy_limit is how long
    // another caller waits for a running pass before giving up.
    Device a(server_.base_url(), ApiTimeouts{2000ms, 10000ms});
    a.context.busy_limit = 200ms;
    ASSERT_OK(sign_in(a));
    a.put_task("t1", "Write", "2026-03-01T10:00:00.000Z");
    server_.hang("/v1/sync");
    // Counted before the pass starts: a pass that reaches the server at once still counts.
    size_t before = server_.count("/v1/sync");
    // Runs on its own thread, since it blocks until the server is released.
    auto first = std::async(std::launch::async, [&] { return sync_once(a.context); });
    // Wait for the first pass to be at the server.
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         server_.count("/v1/sync") == before || !a.app.sync_running.load();) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(5ms);
    }
    // Started while the first pass holds the running flag, it waits out the 200ms busy_limit and
    // fails.
    auto second = sync_once(a.context);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text(), "offline: Sync is taking too long.");

    // An edit made mid-pass carries a later updated_at, 10:00:05, than the one the first pass is
    // uploading.
    a.put_task("t1", "Write more", "2026-03-01T10:00:05.000Z");
    server_.release();
    ASSERT_OK(first.get());
    state::Data d = a.data();
    // The first pass clears only what it sent, so the mid-pass edit is the one entry left, and the
    // local title is not replaced by the older upload.
    ASSERT_EQ(d.pending.size(), 1u);
    EXPECT_EQ(d.pending[0].updated_at, "2026-03-01T10:00:05.000Z");
    EXPECT_EQ(d.tasks.at(0).title, "Write more");
    ASSERT_OK(sync_once(a.context));
    EXPECT_TRUE(a.data().pending.empty());
}

// The second caller waits for the running pass to finish and then makes its own request, so the
// server sees exactly two.
TEST_F(SyncPass, ASecondCallerWaitsAndRunsAPassOfItsOwn)
{
    Device a(server_.base_url());
    ASSERT_OK(sign_in(a));
    size_t before = server_.count("/v1/sync");
    auto one = std::async(std::launch::async, [&] { return sync_once(a.context); });
    auto two = std::async(std::launch::async, [&] { return sync_once(a.context); });
    ASSERT_OK(one.get());
    ASSERT_OK(two.get());
    EXPECT_EQ(server_.count("/v1/sync"), before + 2);
}

TEST_F(SyncPass, ABlockFromAnotherDeviceIsCommittedAndWakesTheEngine)
{
    Device a(server_.base_url());
    Device b(server_.base_url());
    ASSERT_OK(sign_in(a));
    ASSERT_OK(sign_in(b));
    a.edit([](state::Data& d) {
        const auto now = state::clock_now();
        // A lock of kind "quick" lasting 30 minutes from now, added on a and uploaded by a's pass.
        state::add_lock(d, now, "quick", now, now + 30min);
    });
    ASSERT_OK(sync_once(a.context));

    (void)b.app.wake_engine.take();
    ASSERT_OK(sync_once(b.context));
    ASSERT_EQ(b.data().locks.size(), 1u);
    // The engine is told at once, so the hosts file need not wait for its next tick.
    EXPECT_TRUE(b.app.wake_engine.take());
    // Saved with the pass: a restart finds the block.
    EXPECT_EQ(state::load_state(b.dir.path()).locks.size(), 1u);
}

TEST_F(SyncPass, AWaitForARunningPassIsPacedByTheProgramsClock)
{
    Device a(server_.base_url());
    ASSERT_OK(sign_in(a));
    platform::sim::ManualClock clock;
    // With the manual clock installed, the wait loop's sleeps are recorded; the real clock is put
    // back right after the call so later tests do not use it.
    state::install_clock(&clock);
    // Set by hand, so no pass will ever clear it and sync_once can only wait and give up.
    a.app.sync_running.store(true);  // a pass that never ends
    auto synced = sync_once(a.context);
    state::install_clock(nullptr);

    ASSERT_FALSE(synced);
    EXPECT_EQ(synced.error().text(), "offline: Sync is taking too long.");
    const auto sleeps = clock.sleeps();
    ASSERT_FALSE(sleeps.empty());
    for (auto sleep : sleeps) EXPECT_EQ(sleep, 100ms);
    // The wait sleeps 100ms at a time and stops at the first sleep that passes busy_limit: with a
    // 200ms limit that is 3 sleeps, as 200ms is at most the limit and 300ms exceeds it.
    EXPECT_GT(sleeps.size() * 100ms, a.context.busy_limit);
    EXPECT_LE((sleeps.size() - 1) * 100ms, a.context.busy_limit);
    // A caller that gave up never set the flag, so it leaves it alone.
    EXPECT_TRUE(a.app.sync_running.load());  // the running pass keeps its flag
}

}  // namespace
}  // namespace tamsel::sync
