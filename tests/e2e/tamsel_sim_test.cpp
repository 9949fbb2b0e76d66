// End to end: the built tamsel-sim as a child process, driven over its loopback
// interface the way pages and the operating system drive it.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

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
    httplib::Result invoke(const std::string& body)
    {
        return invoke(body, {{"Authorization", "Bearer " + sim_->token()}});
    }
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
    EXPECT_TRUE(exited_with(other.wait_exit(10s), 1));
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

TEST_F(TamselSim, EventStreamOpensWithTheToken)
{
    SimProcess& sim = start();
    SseReader reader("127.0.0.1", sim.port(), "/events?token=" + sim.token() + "&window=panel");
    EXPECT_TRUE(reader.wait_connected());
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
        auto status = sim.wait_exit(10s);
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
        EXPECT_TRUE(exited_with(sim.wait_exit(10s), 1));
        EXPECT_NE(sim.stderr_text().find("error while running Tamsel: usage: "), std::string::npos)
            << sim.stderr_text();
    }
}

}  // namespace
}  // namespace tamsel::testing
