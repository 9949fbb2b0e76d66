// End to end: tamsel-sim processes signed in to the reference account server on
// loopback. A pass cut short by a kill, two processes of one account, and the
// adult-site list reaching the hosts file.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <set>
#include <thread>

#include "base/json_parse.hpp"
#include "sim_process.hpp"
#include "support/reference_server.hpp"
#include "support/testing.hpp"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* EMAIL = "ann@example.com";
constexpr const char* PASSWORD = "secret";

// Polls `done` until it holds or the deadline passes.
template <typename F>
bool eventually(F&& done, std::chrono::milliseconds deadline)
{
    auto until = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string text_of(const json::Value& object, std::string_view key)
{
    const json::Value* v = object.is_object() ? object.find(key) : nullptr;
    return v && v->is_string() ? v->as_string() : std::string();
}

// One tamsel-sim with its own home, data directory and hosts file, pointed at the
// account server.
class Sim {
public:
    explicit Sim(const std::string& api_url) : api_url_(api_url)
    {
        std::filesystem::create_directories(hosts().parent_path());
        write_file(hosts(), "127.0.0.1 localhost\n");
    }
    ~Sim()
    {
        if (process_) {
            EXPECT_FALSE(process_->sanitizer_reported()) << process_->stderr_text();
        }
    }

    void start()
    {
        process_ = std::make_unique<SimProcess>(SimProcess::Options{
            data_dir(), {"--hosts", hosts().string()}, {{"TAMSEL_API_URL", api_url_}}});
        ASSERT_TRUE(process_->connect()) << "stderr: " << process_->stderr_text();
    }
    void kill()
    {
        process_->signal(SIGKILL);
        ASSERT_TRUE(process_->wait_exit(WAIT_DEADLINE));
    }

    // The reply of a page command, {"ok": value} or {"err": text}.
    json::Value invoke(const std::string& cmd, const std::string& args = "{}")
    {
        return process_->invoke(cmd, args, SERVER_WAIT);
    }
    // The Snapshot a command answers; a failure when it answers an error.
    json::Value ok(const std::string& cmd, const std::string& args = "{}")
    {
        json::Value reply = invoke(cmd, args);
        const json::Value* value = reply.is_object() ? reply.find("ok") : nullptr;
        EXPECT_TRUE(value) << cmd << " answered "
                           << (reply.is_object() ? text_of(reply, "err") : "");
        return value ? *value : json::Value();
    }
    void sign_in()
    {
        ok("login", std::string(R"({"email":")") + EMAIL + R"(","password":")" + PASSWORD + "\"}");
    }
    void advance_clock(int seconds) { process_->advance_clock(seconds); }

    // The titles of the tasks in a Snapshot.
    static std::set<std::string> task_titles(const json::Value& snapshot)
    {
        std::set<std::string> titles;
        if (const json::Value* tasks = snapshot.find("tasks"))
            for (const auto& task : tasks->as_array()) titles.insert(text_of(task, "title"));
        return titles;
    }

    // The saved state, as JSON (null while it cannot be read).
    json::Value saved_state() const
    {
        auto parsed = json::parse_json(read_file(data_dir() / "state.json"));
        return parsed ? *parsed : json::Value();
    }

    std::filesystem::path data_dir() const { return root_.path() / "data"; }
    std::filesystem::path hosts() const { return root_.path() / "etc" / "hosts"; }
    std::string stderr_text() const { return process_ ? process_->stderr_text() : ""; }

private:
    // A command that signs in or syncs waits for the account server.
    static constexpr std::chrono::seconds SERVER_WAIT{40};

    TempDir root_;
    std::string api_url_;
    std::unique_ptr<SimProcess> process_;
};

// The (kind, id, updated_at) of each change in a /v1/sync body.
std::vector<std::string> sent_changes(const std::string& body)
{
    std::vector<std::string> keys;
    auto parsed = json::parse_json(body);
    if (!parsed || !parsed->is_object() || !parsed->find("changes")) return keys;
    for (const auto& change : parsed->find("changes")->as_array())
        keys.push_back(text_of(change, "kind") + "/" + text_of(change, "id") + "@" +
                       text_of(change, "updated_at"));
    return keys;
}

bool contains(const std::vector<std::string>& all, const std::string& one)
{
    return std::find(all.begin(), all.end(), one) != all.end();
}

class AccountSyncSim : public ::testing::Test {
protected:
    void SetUp() override { server_.add_account(EMAIL, PASSWORD); }
    ReferenceServer server_;
};

TEST_F(AccountSyncSim, APassCutShortByAKillIsSentAgainAndStoredOnce)
{
    Sim sim(server_.base_url());
    sim.start();
    sim.sign_in();
    // From here the server stores what a pass sends but the reply never arrives.
    server_.hold_replies("/v1/sync");
    const size_t passes_before = server_.bodies("/v1/sync").size();
    for (const char* title : {"One", "Two", "Three"})
        sim.ok("add_task", std::string(R"({"title":")") + title + R"(","est_minutes":25})");
    // The background pass is due two seconds after a change.
    sim.advance_clock(5);
    ASSERT_TRUE(eventually([&] { return server_.bodies("/v1/sync").size() > passes_before; }, WAIT_DEADLINE))
        << sim.stderr_text();
    const std::vector<std::string> first_sent = sent_changes(server_.bodies("/v1/sync").back());
    ASSERT_FALSE(first_sent.empty());
    sim.kill();
    server_.release();

    // The reply was never applied: the saved queue still holds what was sent.
    json::Value saved = sim.saved_state();
    ASSERT_TRUE(saved.find("pending")) << read_file(sim.data_dir() / "state.json");
    EXPECT_EQ(saved.find("pending")->as_array().size(), 3u);

    // Restarted, the program's first pass sends the same changes again, with the
    // same stamps, and empties its queue once the reply is applied.
    sim.start();
    ASSERT_TRUE(eventually(
        [&] {
            json::Value state = sim.saved_state();
            const json::Value* pending = state.is_object() ? state.find("pending") : nullptr;
            return pending && pending->as_array().empty();
        },
        WAIT_DEADLINE))
        << sim.stderr_text();
    const auto bodies = server_.bodies("/v1/sync");
    bool sent_again = false;
    for (size_t i = passes_before + 1; i < bodies.size(); ++i) {
        auto keys = sent_changes(bodies[i]);
        sent_again = sent_again || std::all_of(first_sent.begin(), first_sent.end(),
                                               [&](const auto& k) { return contains(keys, k); });
    }
    EXPECT_TRUE(sent_again);

    // The server holds each task once, as first sent.
    auto account = server_.account(EMAIL);
    ASSERT_TRUE(account);
    std::map<std::string, int> tasks_stored;
    for (const auto& stored : account->changes)
        if (text_of(stored.change, "kind") == "task") ++tasks_stored[text_of(stored.change, "id")];
    EXPECT_EQ(tasks_stored.size(), 3u);
    for (const auto& [id, times] : tasks_stored) EXPECT_EQ(times, 1) << id;
    for (const auto& key : first_sent)
        EXPECT_EQ(std::count(account->accepted.begin(), account->accepted.end(), key), 1) << key;
    EXPECT_EQ(Sim::task_titles(sim.ok("get_state")),
              (std::set<std::string>{"One", "Two", "Three"}));
}

TEST_F(AccountSyncSim, TwoProcessesOfOneAccountConverge)
{
    Sim a(server_.base_url());
    Sim b(server_.base_url());
    a.start();
    b.start();
    a.sign_in();
    b.sign_in();

    a.ok("add_task", R"({"title":"Draft from A","est_minutes":25})");
    a.ok("add_lifetime", R"({"domain":"only-on-a.example"})");
    b.ok("add_task", R"({"title":"Notes from B","est_minutes":50})");
    // One pass each and one more for the first, which then hears of the second.
    a.ok("sync_now");
    b.ok("sync_now");
    json::Value seen_by_a = a.ok("sync_now");
    json::Value seen_by_b = b.ok("get_state");

    const std::set<std::string> both = {"Draft from A", "Notes from B"};
    EXPECT_EQ(Sim::task_titles(seen_by_a), both);
    EXPECT_EQ(Sim::task_titles(seen_by_b), both);
    ASSERT_TRUE(seen_by_b.find("lifetime"));
    ASSERT_EQ(seen_by_b.find("lifetime")->as_array().size(), 1u);
    EXPECT_EQ(text_of(seen_by_b.find("lifetime")->as_array().front(), "domain"),
              "only-on-a.example");
    // What came from the other process is blocked here as well.
    EXPECT_TRUE(eventually(
        [&] {
            return read_file(b.hosts()).find("0.0.0.0 only-on-a.example\n") != std::string::npos;
        },
        WAIT_DEADLINE))
        << read_file(b.hosts());
}

TEST_F(AccountSyncSim, RefreshedAdultDomainsReachThePermanentSection)
{
    server_.set_adult_list(json::Value("v1"), {"adult-one.example", "WWW.Adult-Two.example/path"});
    Sim sim(server_.base_url());
    sim.start();

    // The first refresh runs at start-up, signed in or not.
    ASSERT_TRUE(eventually([&] { return server_.count("/v1/blocklist/adult") >= 1; }, WAIT_DEADLINE))
        << sim.stderr_text();
    auto in_hosts = [&](const std::string& domain) {
        return read_file(sim.hosts()).find("0.0.0.0 " + domain + "\n") != std::string::npos;
    };
    EXPECT_TRUE(eventually(
        [&] { return in_hosts("adult-one.example") && in_hosts("adult-two.example"); }, WAIT_DEADLINE))
        << read_file(sim.hosts());

    // Six hours later the next refresh asks for changes since v1; the new list
    // replaces the old one, after the built-in domains.
    server_.set_adult_list(json::Value("v2"), {"adult-three.example"});
    sim.advance_clock(6 * 3600 + 1);
    ASSERT_TRUE(
        eventually([&] { return contains(server_.paths(), "/v1/blocklist/adult?since=v1"); }, WAIT_DEADLINE))
        << sim.stderr_text();
    EXPECT_TRUE(eventually(
        [&] { return in_hosts("adult-three.example") && !in_hosts("adult-one.example"); }, WAIT_DEADLINE))
        << read_file(sim.hosts());
    EXPECT_EQ(text_of(sim.saved_state(), "adult_version"), "v2");
}

}  // namespace
}  // namespace tamsel::testing
