// The account commands against the reference account server on loopback.

#include "commands/account_commands.hpp"

#include <future>

#include "base/json_parse.hpp"
#include "base/try.hpp"
#include "commands/block_commands.hpp"
#include "platform/sim/recording_shell.hpp"
#include "platform/sim/sim_link_opener.hpp"
#include "state/data.hpp"
#include "state/store.hpp"
#include "support/reference_server.hpp"
#include "support/testing.hpp"
#include "sync/session.hpp"

namespace tamsel::commands {
namespace {

using namespace std::chrono_literals;

class AccountCommands : public ::testing::Test {
protected:
    void SetUp() override { server_.add_account("ann@example.com", "pw", 1234); }

    Reply call(CommandFn command, std::string_view args) { return call_on(app_, command, args); }
    // A new context is built on every call, which lets a test run a command against a second
    // AppState such as the restarted one below. Only the link opener is passed by pointer.
    Reply call_on(state::AppState& app, CommandFn command, std::string_view args)
    {
        CommandContext context{app, events_, notifier_, api_, &links_};
        return command(context, TAMSEL_MUST(json::parse_json(args)));
    }
    state::Data data() { return *app_.lock_data(); }
    // This reads the session file on disk, so it can disagree with data().account.signed_in. The
    // tests use it to check that file separately.
    bool has_session() { return sync::read_session_token(dir_.path()).has_value(); }
    void quick_block_running() { ASSERT_OK(call(start_quick_block, R"({"minutes": 30})")); }

    testing::ReferenceServer server_;
    testing::TempDir dir_;
    // Members are constructed in declaration order. dir_ therefore exists before app_ takes its
    // path, and server_ exists before api_ asks for its base URL.
    state::AppState app_{dir_.path(), state::default_data(), false};
    platform::sim::RecordingEvents events_;
    platform::sim::RecordingNotifier notifier_;
    platform::sim::SimLinkOpener links_;
    sync::ApiClient api_{server_.base_url()};
};

TEST_F(AccountCommands, InputChecksComeBeforeAnyRequest)
{
    struct Case {
        CommandFn command;
        const char* args;
        const char* error;
    } cases[] = {
        {register_account, R"({"email": "no-at", "password": "x"})",
         "invalid: Enter your email and a password."},
        {register_account, R"({"email": "a@b.c", "password": ""})",
         "invalid: Enter your email and a password."},
        {login, R"({"email": "   ", "password": "x"})", "invalid: Enter your email and password."},
        {top_up, R"({"amount_usd": 15})", "invalid: Top up $5, $10, $20 or $50."},
        {top_up, R"({"amount_usd": 10})", "not_signed_in: Sign in to do this."},
        {get_balance, "{}", "not_signed_in: Sign in to do this."},
        {sync_now, "{}", "not_signed_in: Sign in to sync."},
    };
    // The two top_up cases show the order of checks. An amount of 15 fails as not allowed; 10
    // passes that check and only then fails because nobody is signed in.
    for (const auto& c : cases) {
        auto reply = call(c.command, c.args);
        ASSERT_FALSE(reply) << c.args;
        EXPECT_EQ(reply.error().text(), c.error) << c.args;
    }
    // An empty path log proves that every refusal above, the sign-in checks included, happened
    // before any HTTP request.
    EXPECT_TRUE(server_.paths().empty());
}

TEST_F(AccountCommands, RegisterSendsTheTrimmedLowerCaseEmailAndSignsIn)
{
    // The email is trimmed and lower-cased, but the password is sent exactly as given, even a lone
    // space. The server's body below confirms both.
    auto reply = call(register_account, R"({"email": "  Bob@Example.COM ", "password": " "})");
    ASSERT_OK(reply);
    EXPECT_EQ(server_.last_body("/v1/auth/register"),
              R"({"email":"bob@example.com","name":"","password":" "})");
    EXPECT_TRUE(data().account.signed_in);
    EXPECT_EQ(data().account.email, "bob@example.com");
    EXPECT_TRUE(has_session());
    // A successful register also writes a session and runs exactly one sync. The reply is a state
    // snapshot with an account key.
    EXPECT_EQ(server_.count("/v1/sync"), 1u);
    json::Value snapshot = TAMSEL_MUST(json::parse_json(*reply));
    EXPECT_NE(snapshot.find("account"), nullptr);

    // The server's own error passes through unchanged.
    reply = call(register_account, R"({"email": "bob@example.com", "password": "x"})");
    // Registering the same address again fails, and the reply carries the server's own code and
    // message.
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(), "email_taken: That email has an account.");
}

TEST_F(AccountCommands, LoginWhileSignedInProceedsWithTheNewSession)
{
    server_.add_account("cy@example.com", "pw2");
    ASSERT_OK(call(login, R"({"email": "Ann@example.com", "password": "pw"})"));
    std::string first = *sync::read_session_token(dir_.path());
    ASSERT_OK(call(login, R"({"email": "cy@example.com", "password": "pw2"})"));
    // A second login while signed in replaces the stored token instead of being refused.
    EXPECT_NE(*sync::read_session_token(dir_.path()), first);
    EXPECT_EQ(data().account.email, "cy@example.com");
    auto wrong = call(login, R"({"email": "cy@example.com", "password": "nope"})");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text(), "bad_credentials: Wrong email or password.");
    EXPECT_TRUE(data().account.signed_in);  // a failed login signs nobody out
}

// Logout is refused while a block runs and leaves both the session file and the pending change
// queue alone. Once nothing runs, it removes the session, clears pending, emits one event, and
// succeeds again when repeated.
TEST_F(AccountCommands, LogoutIsRefusedWhileABlockRunsAndOtherwiseForgetsTheAccount)
{
    ASSERT_OK(call(login, R"({"email": "ann@example.com", "password": "pw"})"));
    quick_block_running();
    auto refused = call(logout, "{}");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "block_running: You can sign out when the block ends.");
    EXPECT_TRUE(has_session());
    EXPECT_FALSE(data().pending.empty());

    // Clearing the locks directly ends the block without a command, so the next logout finds
    // nothing running.
    app_.lock_data()->locks.clear();
    size_t emitted = events_.events().size();
    ASSERT_OK(call(logout, "{}"));
    EXPECT_FALSE(has_session());
    EXPECT_FALSE(data().account.signed_in);
    EXPECT_TRUE(data().pending.empty());
    EXPECT_EQ(events_.events().size(), emitted + 1);
    // Signed out already, and without a session file: still fine.
    ASSERT_OK(call(logout, "{}"));
}

TEST_F(AccountCommands, GetBalanceStoresAChangedBalanceOnly)
{
    ASSERT_OK(call(login, R"({"email": "ann@example.com", "password": "pw"})"));
    size_t emitted = events_.events().size();
    auto reply = call(get_balance, "{}");
    ASSERT_OK(reply);
    // The stored balance already equals the server's 1234 after login, so this call emits no
    // event.
    EXPECT_EQ(*reply, R"({"balance_cents":1234,"ledger":[]})");
    EXPECT_EQ(events_.events().size(), emitted);  // the same balance as stored

    // Setting the stored balance to 5 makes the next reply differ. The 1234 from the server is
    // stored and exactly one event is emitted.
    app_.lock_data()->account.balance_cents = 5;
    ASSERT_OK(call(get_balance, "{}"));
    EXPECT_EQ(data().account.balance_cents, 1234);
    EXPECT_EQ(events_.events().size(), emitted + 1);
}

TEST_F(AccountCommands, TopUpOpensOnlyWebLinks)
{
    ASSERT_OK(call(login, R"({"email": "ann@example.com", "password": "pw"})"));
    ASSERT_OK(call(top_up, R"({"amount_usd": 20})"));
    EXPECT_EQ(server_.last_body("/v1/balance/checkout"), R"({"amount_usd":20})");
    EXPECT_EQ(links_.opened(), (std::vector<std::string>{"https://pay.example.test/checkout"}));

    // The refused links are an upper-case scheme, file, javascript, a custom scheme and an empty
    // link. Each must fail with the same message, and none may reach the opener.
    for (const char* bad : {"HTTPS://pay.example.test/", "file:///etc/passwd",
                            "javascript:alert(1)", "x-scheme://run", ""}) {
        server_.set_checkout_url(bad);
        auto reply = call(top_up, R"({"amount_usd": 5})");
        ASSERT_FALSE(reply) << bad;
        EXPECT_EQ(reply.error().text(), "invalid: Checkout returned a bad link.") << bad;
    }
    EXPECT_EQ(links_.opened().size(), 1u);
}

TEST(OpenableLink, PlainHttpOnlyWhileTheServerIsOnThisMachine)
{
    struct Case {
        const char* url;
        const char* base;
        bool ok;
    } cases[] = {
        {"https://pay.example/", "https://api.tamsel.app", true},
        {"http://pay.example/", "https://api.tamsel.app", false},
        {"http://127.0.0.1:5/pay", "http://127.0.0.1:5", true},
        {"http://pay.example/", "http://localhost:8080", true},
        {"http://pay.example/", "http://127.0.0.1.evil.example", false},
        {"http://pay.example/", "http://example.test", false},
        {"Https://pay.example/", "https://api.tamsel.app", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_openable_link(c.url, c.base), c.ok) << c.url;
}

// Four threads end the same running quick block at once. All four succeed, yet only one request
// reaches the server. The balance drops once, 1234 - 100 = 1134, and a single block end is
// recorded.
TEST_F(AccountCommands, ConcurrentSignedInEarlyEndsSendOneCharge)
{
    ASSERT_OK(call(login, R"({"email": "ann@example.com", "password": "pw"})"));
    quick_block_running();
    std::vector<std::future<Reply>> calls;
    for (int i = 0; i < 4; ++i)
        calls.push_back(std::async(std::launch::async,
                                   [&] { return call(end_block_early, R"({"reason": "rent"})"); }));
    for (auto& c : calls) ASSERT_OK(c.get());
    EXPECT_EQ(server_.count("/v1/blocks/end-early"), 1u);
    EXPECT_EQ(server_.account("ann@example.com")->balance_cents, 1134);
    EXPECT_EQ(data().account.balance_cents, 1134);
    EXPECT_EQ(data().block_ends.size(), 1u);
}

// A charge whose reply never arrives looks like a failure, and the user tries
// again, after a restart too: one block is paid for once.
TEST_F(AccountCommands, EndingABlockEarlyIsChargedOnceThoughItsRepliesAreLost)
{
    // The server applies the charge but its reply is dropped. The command fails and records no
    // block end, yet the server balance is already 1234 - 100 = 1134.
    ASSERT_OK(call(login, R"({"email": "ann@example.com", "password": "pw"})"));
    quick_block_running();
    const auto balance = [&] { return server_.account("ann@example.com")->balance_cents; };
    server_.drop_replies("/v1/blocks/end-early");
    ASSERT_FALSE(call(end_block_early, R"({"reason": "rent"})"));
    EXPECT_EQ(balance(), 1134) << "the server charged";
    EXPECT_TRUE(data().block_ends.empty());

    // The program starts again from what it saved; the next reply is lost too.
    state::AppState restarted{dir_.path(), state::load_state(dir_.path()), false};
    ASSERT_FALSE(call_on(restarted, end_block_early, R"({"reason": "rent"})"));
    server_.release();
    ASSERT_OK(call_on(restarted, end_block_early, R"({"reason": "rent"})"));
    // There are three requests in total: the lost one, the one lost after restart and the answered
    // one. The balance is still 1134, so the server charged once for all three.
    EXPECT_EQ(server_.count("/v1/blocks/end-early"), 3u);
    EXPECT_EQ(balance(), 1134);
    EXPECT_EQ(restarted.lock_data()->account.balance_cents, 1134);
    EXPECT_EQ(restarted.lock_data()->block_ends.size(), 1u);

    // A block started during the wait is a block of its own, and its own charge.
    ASSERT_OK(call_on(restarted, start_quick_block, R"({"minutes": 30})"));
    ASSERT_OK(call_on(restarted, end_block_early, R"({"reason": "rent again"})"));
    EXPECT_EQ(balance(), 1034);
    EXPECT_EQ(restarted.lock_data()->block_ends.size(), 2u);
}

// Signed out, the first early end takes 100 from the local 500. A second call while the block is
// ending writes nothing to disk, emits nothing, wants no sync, and leaves the local balance at
// 400.
TEST_F(AccountCommands, SignedOutAnAlreadyEndingBlockSavesEmitsAndRequestsNothing)
{
    quick_block_running();
    app_.lock_data()->local_balance_cents = 500;
    ASSERT_OK(call(end_block_early, R"({"reason": "rent"})"));
    std::string saved = testing::read_file(dir_.path() / "state.json");
    size_t emitted = events_.events().size();
    app_.lock_sync_timers()->wanted_since.reset();

    auto again = call(end_block_early, R"({"reason": "rent"})");
    ASSERT_OK(again);
    EXPECT_EQ(testing::read_file(dir_.path() / "state.json"), saved);
    EXPECT_EQ(events_.events().size(), emitted);
    EXPECT_FALSE(app_.lock_sync_timers()->wanted_since.has_value());
    EXPECT_EQ(data().local_balance_cents, 400);
}

}  // namespace
}  // namespace tamsel::commands
