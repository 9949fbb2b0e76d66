// End to end: the built tamsel-sim as a child process, driven over its loopback
// interface the way pages and the operating system drive it.

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "base/json_parse.hpp"
#include "sim_process.hpp"
#include "support/sse_reader.hpp"
#include "support/testing.hpp"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

class TamselSim : public ::testing::Test {
protected:
    std::filesystem::path data_dir() const { return root_.path() / "data"; }

    SimProcess& start(std::vector<std::string> args = {},
                      std::map<std::string, std::string> env = {})
    {
        sim_ = std::make_unique<SimProcess>(
            SimProcess::Options{data_dir(), std::move(args), std::move(env)});
        EXPECT_TRUE(sim_->connect()) << "stderr: " << sim_->stderr_text();
        return *sim_;
    }

    void TearDown() override
    {
        if (sim_) {
            EXPECT_FALSE(sim_->sanitizer_reported()) << sim_->stderr_text();
        }
    }

    httplib::Result invoke(const std::string& body, httplib::Headers headers)
    {
        httplib::Client client("127.0.0.1", sim_->port());
        client.set_read_timeout(10, 0);
        return client.Post("/invoke", headers, body, "application/json");
    }
    httplib::Result invoke(const std::string& body) { return invoke(body, sim_->bearer()); }
    // Moves the program's clock on, as hours passing would.
    void advance_clock(int seconds) { sim_->advance_clock(seconds); }
    httplib::Result get(const std::string& path, httplib::Headers headers = {})
    {
        httplib::Client client("127.0.0.1", sim_->port());
        return client.Get(path.c_str(), headers);
    }

    TempDir root_;
    std::unique_ptr<SimProcess> sim_;
};

bool exited_with(std::optional<int> status, int code)
{
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// A loopback port that was free a moment ago.
int free_port()
{
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = -1;
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(sock);
    return port;
}

TEST_F(TamselSim, FirstLineGivesTheLoopbackAddressAndAToken)
{
    SimProcess& sim = start();
    EXPECT_GT(sim.port(), 0);
    // At least 128 bits, written in hex.
    EXPECT_GE(sim.token().size(), 32u);
    EXPECT_EQ(sim.token().find_first_not_of("0123456789abcdef"), std::string::npos);

    // Another start gets another token.
    TempDir other_root;
    SimProcess other(SimProcess::Options{other_root.path() / "data", {}, {}});
    ASSERT_TRUE(other.connect());
    EXPECT_NE(other.token(), sim.token());
}

TEST_F(TamselSim, ListensOnTheAskedPort)
{
    int port = free_port();
    ASSERT_GT(port, 0);
    SimProcess& sim = start({"--port", std::to_string(port)});
    EXPECT_EQ(sim.port(), port);

    // A second program cannot share the port.
    TempDir other_root;
    SimProcess other(
        SimProcess::Options{other_root.path() / "data", {"--port", std::to_string(port)}, {}});
    EXPECT_EQ(other.first_line(), std::nullopt);
    EXPECT_TRUE(exited_with(other.wait_exit(WAIT_DEADLINE), 1));
}

TEST_F(TamselSim, RefusesRequestsWithoutTheTokenOrFromAnotherOrigin)
{
    SimProcess& sim = start();
    const std::string body = R"({"cmd":"get_state","args":{}})";
    const std::string own = "http://127.0.0.1:" + std::to_string(sim.port());
    struct Case {
        const char* name;
        httplib::Headers headers;
        int status;
    };
    const Case cases[] = {
        {"no token", {}, 401},
        {"wrong token", {{"Authorization", "Bearer " + std::string(64, '0')}}, 401},
        {"token as query only", {{"Authorization", "Bearer"}}, 401},
        {"foreign origin",
         {{"Authorization", "Bearer " + sim.token()}, {"Origin", "http://example.com"}},
         403},
        {"localhost is not the origin",
         {{"Authorization", "Bearer " + sim.token()},
          {"Origin", "http://localhost:" + std::to_string(sim.port())}},
         403},
        {"own origin", {{"Authorization", "Bearer " + sim.token()}, {"Origin", own}}, 200},
    };
    for (const auto& c : cases) {
        auto res = invoke(body, c.headers);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name;
    }

    for (const std::string& path : std::vector<std::string>{
             "/events", "/events?token=x&window=panel", "/control/notifications",
             "/control/notifications?token=" + sim.token().substr(1)}) {
        auto res = get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 401) << path;
    }
    auto res =
        get("/control/notifications?token=" + sim.token(), {{"Origin", "http://example.com"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);

    res = get("/control/notifications?token=" + sim.token());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "[]");
}

TEST_F(TamselSim, AnswersBadBodiesAndUnknownCommands)
{
    start();
    for (const char* body : {"", "{", "[]", R"({"args":{}})", R"({"cmd":1})"}) {
        auto res = invoke(body);
        ASSERT_TRUE(res) << body;
        EXPECT_EQ(res->status, 400) << body;
    }
    // Names are compared byte for byte.
    for (const char* name : {"no_such_command", "Get_state", "GET_STATE"}) {
        auto res = invoke(std::string(R"({"cmd":")") + name + R"(","args":{}})");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, std::string(R"({"err":"Command )") + name + R"( not found"})");
    }
}

// Opening the address in a browser: the browser keeps a session cookie, which it
// sends to every port of this host, so the cookie is never the token, and the
// browser is sent back to a path of this server only.
TEST_F(TamselSim, TheAddressGivesASessionThatIsNotTheTokenAndStaysOnItsOrigin)
{
    SimProcess& sim = start();
    const struct {
        std::string address;
        const char* location;
    } cases[] = {
        {"/?token=" + sim.token(), "/"},
        {"/panel.html?token=" + sim.token() + "&window=panel", "/panel.html?window=panel"},
        {"//elsewhere.example/x?token=" + sim.token(), "/elsewhere.example/x"},
        {"/%2F%2Felsewhere.example?token=" + sim.token(), "/elsewhere.example"},
        {"/%5Celsewhere.example?token=" + sim.token(), "/elsewhere.example"},
    };
    std::set<std::string> cookies;
    for (const auto& c : cases) {
        auto res = get(c.address);
        ASSERT_TRUE(res) << c.address;
        EXPECT_EQ(res->status, 302) << c.address;
        EXPECT_EQ(res->get_header_value("Location"), c.location) << c.address;
        const std::string cookie = res->get_header_value("Set-Cookie");
        EXPECT_EQ(cookie.find(sim.token()), std::string::npos) << cookie;
        cookies.insert(cookie.substr(0, cookie.find(';')));
    }
    ASSERT_EQ(cookies.size(), 1u) << "one session per start";
    const std::string pair = *cookies.begin();
    const std::string value = pair.substr(pair.find('=') + 1);

    // The browser's cookie opens the server; its value is no token anywhere else.
    const struct {
        const char* what;
        std::string path;
        httplib::Headers headers;
        int status;
    } uses[] = {
        {"the cookie", "/control/notifications", {{"Cookie", pair}}, 200},
        {"the cookie's value as the bearer", "/control/notifications",
         {{"Authorization", "Bearer " + value}}, 401},
        {"the cookie's value in the address", "/control/notifications?token=" + value, {}, 401},
        {"the token as the cookie", "/control/notifications",
         {{"Cookie", pair.substr(0, pair.find('=') + 1) + sim.token()}}, 401},
    };
    for (const auto& u : uses) {
        auto res = get(u.path, u.headers);
        ASSERT_TRUE(res) << u.what;
        EXPECT_EQ(res->status, u.status) << u.what;
    }
    auto called = invoke(R"({"cmd":"get_state","args":{}})", {{"Cookie", pair}});
    ASSERT_TRUE(called);
    EXPECT_EQ(called->status, 200);

    // Another program's session opens only that program.
    TempDir other_root;
    SimProcess other(SimProcess::Options{other_root.path() / "data", {}, {}});
    ASSERT_TRUE(other.connect());
    httplib::Client other_client("127.0.0.1", other.port());
    auto res = other_client.Get(("/?token=" + other.token()).c_str());
    ASSERT_TRUE(res);
    const std::string other_cookie = res->get_header_value("Set-Cookie");
    const std::string other_pair = other_cookie.substr(0, other_cookie.find(';'));
    EXPECT_NE(other_pair.substr(0, other_pair.find('=')), pair.substr(0, pair.find('=')))
        << "one browser keeps the sessions of both";
    auto crossed = get("/control/notifications", {{"Cookie", other_pair}});
    ASSERT_TRUE(crossed);
    EXPECT_EQ(crossed->status, 401);
}

TEST_F(TamselSim, EventStreamOpensWithTheToken)
{
    SimProcess& sim = start();
    SseReader reader("127.0.0.1", sim.port(), "/events?token=" + sim.token() + "&window=panel");
    EXPECT_TRUE(reader.wait_connected());
    EXPECT_EQ(reader.status(), 200);
}

TEST_F(TamselSim, CorruptStateFileIsKeptAsBackup)
{
    std::filesystem::create_directories(data_dir());
    write_file(data_dir() / "state.json", "{\"version\": 1, broken");
    start();
    EXPECT_EQ(read_file(data_dir() / "state.corrupt.json"), "{\"version\": 1, broken");
    EXPECT_NE(sim_->stderr_text().find("[ERROR] state.json unreadable ("), std::string::npos)
        << sim_->stderr_text();
}

TEST_F(TamselSim, StopSignalsEndTheProcessWithStatusZero)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SimProcess& sim = start();
        sim.signal(sig);
        auto status = sim.wait_exit(WAIT_DEADLINE);
        EXPECT_TRUE(exited_with(status, 0))
            << "signal " << sig << " status " << status.value_or(-1);
    }
}

TEST_F(TamselSim, BadArgumentsStopTheStart)
{
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--port", "70000"}, std::vector<std::string>{"--port"},
          std::vector<std::string>{"--bogus"}}) {
        SimProcess sim(SimProcess::Options{data_dir(), args, {}});
        EXPECT_EQ(sim.first_line(), std::nullopt);
        EXPECT_TRUE(exited_with(sim.wait_exit(WAIT_DEADLINE), 1));
        EXPECT_NE(sim.stderr_text().find("error while running Tamsel: usage: "), std::string::npos)
            << sim.stderr_text();
    }
}

// The reply of a call that must succeed, as a JSON value.
json::Value ok_value(const httplib::Result& res)
{
    EXPECT_TRUE(res);
    if (!res) return json::Value();
    EXPECT_EQ(res->status, 200);
    auto parsed = json::parse_json(res->body);
    EXPECT_TRUE(parsed) << res->body;
    if (!parsed) return json::Value();
    const json::Value* ok = parsed->find("ok");
    EXPECT_TRUE(ok) << res->body;
    return ok ? *ok : json::Value();
}

bool file_contains(const std::filesystem::path& path, const std::string& text,
                   std::chrono::milliseconds deadline)
{
    auto until = std::chrono::steady_clock::now() + deadline;
    while (true) {
        if (read_file(path).find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// The hosts file is written in place, so a reader may catch it half written; a
// whole file still holds its first line.
bool file_lacks(const std::filesystem::path& path, const std::string& text,
                std::chrono::milliseconds deadline)
{
    auto until = std::chrono::steady_clock::now() + deadline;
    while (true) {
        const std::string content = read_file(path);
        if (content.find("127.0.0.1 localhost") != std::string::npos &&
            content.find(text) == std::string::npos)
            return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(20ms);
    }
}

const std::string TIMED_SECTION = "# === Tamsel Scheduled Block [block] -- Active Until ";
const std::string PERMANENT_START = "# === Tamsel Permanent Block -- DO NOT EDIT ===";

TEST_F(TamselSim, GetStateAnswersTheSnapshot)
{
    start();
    json::Value snapshot = ok_value(invoke(R"({"cmd":"get_state","args":{}})"));
    ASSERT_TRUE(snapshot.is_object());
    ASSERT_FALSE(snapshot.as_object().empty());
    EXPECT_EQ(snapshot.as_object().front().first, "now");
    EXPECT_EQ(snapshot.as_object().back().first, "dry_run");
    ASSERT_TRUE(snapshot.find("dry_run"));
    EXPECT_EQ(*snapshot.find("dry_run"), json::Value(false));
    ASSERT_TRUE(snapshot.find("locks"));
    EXPECT_TRUE(snapshot.find("locks")->as_array().empty());

    // The frame's argument errors come through as the dispatcher words them.
    auto res = invoke(R"({"cmd":"start_quick_block","args":{"minutes":-5}})");
    ASSERT_TRUE(res);
    EXPECT_EQ(
        res->body.rfind(R"({"err":"invalid args `minutes` for command `start_quick_block`: )", 0),
        0u)
        << res->body;
}

TEST_F(TamselSim, QuickBlockReachesTheHostsFileAndThePages)
{
    const std::filesystem::path hosts = root_.path() / "etc" / "hosts";
    std::filesystem::create_directories(hosts.parent_path());
    write_file(hosts, "127.0.0.1 localhost\n");
    SimProcess& sim = start({"--hosts", hosts.string()});
    SseReader panel("127.0.0.1", sim.port(), "/events?token=" + sim.token() + "&window=panel");
    ASSERT_TRUE(panel.wait_connected());
    // After the first tick, which announces no block that is already running.
    ASSERT_TRUE(panel.wait_for_event("tick"));

    json::Value snapshot = ok_value(invoke(R"({"cmd":"start_quick_block","args":{"minutes":30}})"));
    ASSERT_TRUE(snapshot.find("block_stretch"));
    EXPECT_TRUE(snapshot.find("block_stretch")->is_object());

    EXPECT_TRUE(file_contains(hosts, TIMED_SECTION, WAIT_DEADLINE)) << read_file(hosts);
    std::string text = read_file(hosts);
    EXPECT_EQ(text.rfind("127.0.0.1 localhost\n", 0), 0u) << "the user's lines stay first";
    EXPECT_TRUE(panel.wait_for_event("state_changed"));
    EXPECT_TRUE(panel.wait_for_event("tick"));
    for (const auto& e : panel.events())
        EXPECT_TRUE(json::parse_json(e.data)) << e.event << ": " << e.data;

    auto notified = [&](const std::string& title) {
        auto until = std::chrono::steady_clock::now() + WAIT_DEADLINE;
        for (;;) {
            auto res = get("/control/notifications?token=" + sim.token());
            if (res && res->body.find("\"" + title + "\"") != std::string::npos) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(20ms);
        }
    };
    // The command's change reaches the file at once; the next tick announces it.
    EXPECT_TRUE(notified("Quick block started"));

    // Half an hour later on the program's clock the block has run out: the section
    // leaves the file and the end is announced, with no clock jump taken for it.
    advance_clock(30 * 60);
    EXPECT_TRUE(file_lacks(hosts, TIMED_SECTION, WAIT_DEADLINE)) << read_file(hosts);
    EXPECT_EQ(read_file(hosts).rfind("127.0.0.1 localhost\n", 0), 0u);
    EXPECT_TRUE(notified("Block ended"));
    EXPECT_EQ(sim.stderr_text().find("system clock jumped"), std::string::npos)
        << sim.stderr_text();
}

// The default hosts file lies in the data directory, which a first start has yet
// to make: it is made before the watch is set, so a hand edit is undone at once
// and not only at the next re-check.
TEST_F(TamselSim, AFirstStartWatchesTheHostsFileInTheDataDirectoryItMakes)
{
    ASSERT_FALSE(std::filesystem::exists(data_dir()));
    SimProcess& sim = start();
    const std::filesystem::path hosts = data_dir() / "hosts";
    SseReader panel("127.0.0.1", sim.port(), "/events?token=" + sim.token() + "&window=panel");
    ASSERT_TRUE(panel.wait_connected());
    ASSERT_TRUE(panel.wait_for_event("tick"));
    ok_value(invoke(R"({"cmd":"start_quick_block","args":{"minutes":30}})"));
    ASSERT_TRUE(file_contains(hosts, TIMED_SECTION, WAIT_DEADLINE)) << read_file(hosts);

    write_file(hosts, "127.0.0.1 localhost\n");
    EXPECT_TRUE(file_contains(hosts, TIMED_SECTION, WAIT_DEADLINE)) << read_file(hosts);
    EXPECT_EQ(sim.stderr_text().find("can't watch"), std::string::npos) << sim.stderr_text();
}

TEST_F(TamselSim, WithoutTheRuleNothingIsWrittenBeforeOnboarding)
{
    const std::filesystem::path hosts = root_.path() / "etc" / "hosts";
    std::filesystem::create_directories(hosts.parent_path());
    write_file(hosts, "127.0.0.1 localhost\n");
    SimProcess& sim = start({"--hosts", hosts.string(), "--no-rule"});
    SseReader panel("127.0.0.1", sim.port(), "/events?token=" + sim.token());
    ASSERT_TRUE(panel.wait_connected());
    ok_value(invoke(R"({"cmd":"start_quick_block","args":{"minutes":30}})"));

    // Three ticks after the block began, the worker has had its passes; each move
    // of the clock wakes the engine for a tick at once.
    auto ticks_seen = [](const std::string& t) {
        int ticks = 0;
        for (const auto& e : parse_sse(t)) ticks += e.event == "tick";
        return ticks;
    };
    for (int moves = 0; moves < 100; ++moves) {
        if (panel.wait_until([&](const std::string& t) { return ticks_seen(t) >= 3; }, 50ms)) break;
        advance_clock(1);
    }
    ASSERT_TRUE(panel.wait_until([&](const std::string& t) { return ticks_seen(t) >= 3; }, WAIT_DEADLINE));
    EXPECT_EQ(read_file(hosts), "127.0.0.1 localhost\n");
}

TEST_F(TamselSim, DryRunReportsInsteadOfWriting)
{
    const std::filesystem::path hosts = root_.path() / "etc" / "hosts";
    SimProcess& sim = start({"--hosts", hosts.string()}, {{"TAMSEL_DRY_RUN", " Yes "}});
    json::Value snapshot = ok_value(invoke(R"({"cmd":"start_quick_block","args":{"minutes":30}})"));
    ASSERT_TRUE(snapshot.find("dry_run"));
    EXPECT_EQ(*snapshot.find("dry_run"), json::Value(true));

    auto until = std::chrono::steady_clock::now() + WAIT_DEADLINE;
    while (sim.stderr_text().find("[dry-run] hosts would hold") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    const std::string err = sim.stderr_text();
    EXPECT_NE(err.find("[dry-run] hosts would hold"), std::string::npos) << err;
    // The information line about dry run is below the logger's level.
    EXPECT_EQ(err.find("TAMSEL_DRY_RUN is on"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(hosts));
}

TEST_F(TamselSim, KillRightAfterACommandLosesNothingOfIt)
{
    SimProcess& first = start();
    json::Value snapshot = ok_value(invoke(R"({"cmd":"start_quick_block","args":{"minutes":45}})"));
    first.signal(SIGKILL);
    ASSERT_TRUE(first.wait_exit(WAIT_DEADLINE));
    ASSERT_TRUE(snapshot.find("locks"));
    ASSERT_EQ(snapshot.find("locks")->as_array().size(), 1u);
    const json::Value lock = snapshot.find("locks")->as_array().front();

    start();
    json::Value after = ok_value(invoke(R"({"cmd":"get_state","args":{}})"));
    ASSERT_TRUE(after.find("locks"));
    ASSERT_EQ(after.find("locks")->as_array().size(), 1u);
    EXPECT_EQ(after.find("locks")->as_array().front(), lock);
    EXPECT_TRUE(after.find("block_stretch")->is_object());
}

TEST_F(TamselSim, FocusWithBlockingOnANewTaskReachesTheHostsFile)
{
    const std::filesystem::path hosts = root_.path() / "etc" / "hosts";
    std::filesystem::create_directories(hosts.parent_path());
    write_file(hosts, "127.0.0.1 localhost\n");
    start({"--hosts", hosts.string()});

    json::Value added =
        ok_value(invoke(R"({"cmd":"add_task","args":{"title":"Write report","est_minutes":25}})"));
    ASSERT_TRUE(added.find("tasks"));
    ASSERT_EQ(added.find("tasks")->as_array().size(), 1u);
    const json::Value* id = added.find("tasks")->as_array().front().find("id");
    ASSERT_TRUE(id && id->is_string());

    json::Value focusing =
        ok_value(invoke(R"({"cmd":"start_focus","args":{"task_id":")" + id->as_string() +
                        R"(","minutes":25,"block_distractions":true}})"));
    ASSERT_TRUE(focusing.find("focus"));
    ASSERT_TRUE(focusing.find("focus")->is_object());
    EXPECT_EQ(*focusing.find("focus")->find("task_title"), json::Value("Write report"));
    EXPECT_TRUE(focusing.find("focus")->find("lock_id")->is_string());

    EXPECT_TRUE(file_contains(hosts, TIMED_SECTION, WAIT_DEADLINE)) << read_file(hosts);

    // A refusal comes back in the command-error form.
    auto res = invoke(R"({"cmd":"start_focus","args":{"task_id":"nope","minutes":25,)"
                      R"("block_distractions":true}})");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"err":"invalid: That task doesn't exist."})");
}

// Kill safety of the hosts file: the program is killed again and again while it
// rewrites a large hosts file, and a reader watching the file all along never
// finds it empty, cut, or without a line of the user's.
TEST_F(TamselSim, KillsDuringHostsRewritesNeverCutTheFile)
{
    const std::string user_lines = "127.0.0.1 localhost\n10.0.0.7 printer\n# the user's own\n";
    const std::filesystem::path hosts = root_.path() / "etc" / "hosts";
    std::filesystem::create_directories(hosts.parent_path());
    write_file(hosts, user_lines);
    // A long permanent list makes every rewrite large, so a kill or a read lands
    // in the middle of one often.
    std::string state = R"({"onboarding_done": true, "adult_domains": [)";
    for (int i = 0; i < 20000; ++i)
        state += fmt::format("{}\"site{:05}-example.com\"", i ? "," : "", i);
    state += "]}";
    std::filesystem::create_directories(data_dir());
    write_file(data_dir() / "state.json", state);

    // A whole file holds the user's lines first, and every section that opens closes.
    const auto whole = [&](const std::string& text) {
        if (text.rfind(user_lines, 0) != 0 || text.back() != '\n') return false;
        const bool opened = text.find(PERMANENT_START) != std::string::npos;
        return !opened || text.find("# === End Tamsel Permanent Block ===") != std::string::npos;
    };
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<bool> met_cut_file{false};
    std::string bad_read;  // written by the reader only, read after it ended
    std::thread reader([&] {
        while (!stop.load()) {
            std::string text = read_file(hosts);
            ++reads;
            if (!whole(text) && !met_cut_file.exchange(true))
                bad_read = fmt::format("{} bytes: {}", text.size(), text.substr(0, 200));
        }
    });

    std::mt19937 random(7);
    int with_managed = 0;
    for (int round = 0; round < 12 && !met_cut_file.load(); ++round) {
        SimProcess& sim = start({"--hosts", hosts.string()});
        invoke(R"({"cmd":"start_quick_block","args":{"minutes":30}})");
        // Each extension moves the block's end: the plan changes, the file is rewritten.
        const auto kill_at =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(random() % 1500);
        while (std::chrono::steady_clock::now() < kill_at) {
            invoke(R"({"cmd":"extend_block","args":{"minutes":5}})");
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 50));
        }
        sim.signal(SIGKILL);
        ASSERT_TRUE(sim.wait_exit(WAIT_DEADLINE));
        const std::string after = read_file(hosts);
        EXPECT_TRUE(whole(after)) << "after kill " << round << ": " << after.substr(0, 200);
        with_managed += after.find(PERMANENT_START) != std::string::npos;
    }
    stop = true;
    reader.join();
    EXPECT_FALSE(met_cut_file.load()) << "a reader met a cut file of " << bad_read;
    EXPECT_GT(reads.load(), 100);
    // The program did get to write between the kills.
    EXPECT_GT(with_managed, 0);
}

TEST_F(TamselSim, AForeverBlockOfATypedAddressReachesThePermanentSection)
{
    const std::filesystem::path hosts = root_.path() / "etc" / "hosts";
    std::filesystem::create_directories(hosts.parent_path());
    write_file(hosts, "127.0.0.1 localhost\n");
    start({"--hosts", hosts.string()});

    json::Value added = ok_value(invoke(
        R"({"cmd":"add_lifetime","args":{"domain":"  HTTPS://www.Example.ORG:443/feed?x=1 "}})"));
    ASSERT_TRUE(added.find("lifetime"));
    const std::string section_start = "# === Tamsel Permanent Block -- DO NOT EDIT ===\n";
    const std::string lines = "0.0.0.0 example.org\n0.0.0.0 www.example.org\n";
    ASSERT_TRUE(file_contains(hosts, section_start + lines, WAIT_DEADLINE)) << read_file(hosts);
    std::string text = read_file(hosts);
    EXPECT_LT(text.find(lines), text.find("# === End Tamsel Permanent Block ===")) << text;

    // What does not normalise is refused and never reaches the file.
    auto res =
        invoke(R"({"cmd":"add_lifetime","args":{"domain":"evil.example\n0.0.0.0 x.example"}})");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"err":"invalid: Enter a site like youtube.com."})");
}

}  // namespace
}  // namespace tamsel::testing
