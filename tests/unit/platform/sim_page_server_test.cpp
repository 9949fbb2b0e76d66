#include "platform/sim/sim_page_server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "platform/sim/sim_token.hpp"
#include "support/sse_reader.hpp"

// cpp-httplib comes from Debian uninstrumented: ThreadSanitizer cannot see the
// guards of its function-local statics and reports their first use on two server
// threads as a race. Read by ThreadSanitizer only; unused in other builds.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libcpp-httplib.so\n";
}

namespace tamsel::platform::sim {
namespace {

const std::string TOKEN = "secret-token-0123456789abcdef";

struct Call {
    std::string cmd;
    std::string args;
    std::string window;
};

class PageServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PageServerConfig config;
        config.token = TOKEN;
        config.events = &events_;
        config.notifier = &notifier_;
        config.invoke = [this](const std::string& cmd, const json::Value& args,
                               const std::string& window, InvokeDone done) {
            {
                std::lock_guard lock(mutex_);
                calls_.push_back(Call{cmd, json::to_compact(args), window});
            }
            if (cmd == "fails") return done(PageAnswer{false, "invalid: a \"quoted\" reason"});
            done(PageAnswer{true, "{\"echo\":" + json::to_compact(args) + "}"});
        };
        auto started = SimPageServer::start(std::move(config));
        ASSERT_TRUE(started) << started.error().text();
        server_ = std::move(*started);
    }
    void TearDown() override
    {
        if (server_) server_->stop();
    }

    httplib::Result post(const std::string& body, httplib::Headers headers)
    {
        httplib::Client client("127.0.0.1", server_->port());
        return client.Post("/invoke", headers, body, "application/json");
    }
    httplib::Headers bearer(const std::string& token = TOKEN)
    {
        return {{"Authorization", "Bearer " + token}};
    }
    std::vector<Call> calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    SimEventStreams events_;
    RecordingNotifier notifier_;
    std::unique_ptr<SimPageServer> server_;
    std::mutex mutex_;
    std::vector<Call> calls_;  // Guarded by mutex_.
};

TEST_F(PageServerTest, InvokePassesTheCallAndWrapsTheAnswer)
{
    auto res = post(R"({"cmd":"add_task","args":{"title":"x","est_minutes":5},"window":"banner"})",
                    bearer());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"({"ok":{"echo":{"title":"x","est_minutes":5}}})");

    res = post(R"({"cmd":"fails","args":{}})", bearer());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"({"err":"invalid: a \"quoted\" reason"})");

    auto seen = calls();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].window, "banner");
    EXPECT_EQ(seen[1].cmd, "fails");
    EXPECT_EQ(seen[1].window, "panel");  // the default
}

TEST_F(PageServerTest, RefusesCallsWithoutTheTokenOrFromAnotherOrigin)
{
    const std::string body = R"({"cmd":"get_state","args":{}})";
    struct Case {
        const char* name;
        httplib::Headers headers;
        int status;
    };
    const std::string own = server_->origin();
    const std::vector<Case> cases = {
        {"no header", {}, 401},
        {"wrong token", bearer("secret-token-0123456789abcdeX"), 401},
        {"token prefix", bearer(TOKEN.substr(0, 10)), 401},
        {"other scheme", {{"Authorization", "Basic " + TOKEN}}, 401},
        {"foreign origin",
         {{"Authorization", "Bearer " + TOKEN}, {"Origin", "http://evil.test"}},
         403},
        {"other port",
         {{"Authorization", "Bearer " + TOKEN}, {"Origin", "http://127.0.0.1:1"}},
         403},
        {"null origin", {{"Authorization", "Bearer " + TOKEN}, {"Origin", "null"}}, 403},
        {"own origin", {{"Authorization", "Bearer " + TOKEN}, {"Origin", own}}, 200},
    };
    for (const auto& c : cases) {
        auto res = post(body, c.headers);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name;
    }
    EXPECT_EQ(calls().size(), 1u);  // only the own-origin call ran
}

TEST_F(PageServerTest, RefusesBodiesThatAreNotACall)
{
    for (const char* body :
         {"", "not json", "[1,2]", "\"get_state\"", R"({"args":{}})", R"({"cmd":5})",
          R"({"cmd":"get_state","args":[1]})", R"({"cmd":"get_state","args":"x"})",
          R"({"cmd":"get_state","window":3})"}) {
        auto res = post(body, bearer());
        ASSERT_TRUE(res) << body;
        EXPECT_EQ(res->status, 400) << body;
    }
    EXPECT_TRUE(calls().empty());

    // `args` may be left out or null: the command sees an empty object.
    auto res = post(R"({"cmd":"get_state","args":null})", bearer());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"ok":{"echo":{}}})");
}

TEST_F(PageServerTest, EventStreamsGetTheirWindowsEvents)
{
    const int port = server_->port();
    testing::SseReader panel("127.0.0.1", port,
                             "/events?token=" + TOKEN);  // window defaults to panel
    testing::SseReader banner("127.0.0.1", port, "/events?token=" + TOKEN + "&window=banner");
    ASSERT_TRUE(panel.wait_connected());
    ASSERT_TRUE(banner.wait_connected());

    events_.emit_to("banner", "nudge", "{\"seq\":1}");
    events_.emit("state_changed", "{\"v\":2}");
    ASSERT_TRUE(panel.wait_for_event("state_changed"));
    ASSERT_TRUE(banner.wait_for_event("state_changed"));

    auto panel_events = panel.events();
    ASSERT_EQ(panel_events.size(), 1u);
    EXPECT_EQ(panel_events[0].data, "{\"v\":2}");
    auto banner_events = banner.events();
    ASSERT_EQ(banner_events.size(), 2u);
    EXPECT_EQ(banner_events[0].event, "nudge");
    EXPECT_EQ(banner_events[0].data, "{\"seq\":1}");
}

TEST_F(PageServerTest, EventsAndControlNeedTheToken)
{
    httplib::Client client("127.0.0.1", server_->port());
    for (const char* path : {"/events", "/events?token=wrong", "/control/notifications",
                             "/control/notifications?token="}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 401) << path;
    }
    auto res = client.Get(("/control/notifications?token=" + TOKEN).c_str(),
                          httplib::Headers{{"Origin", "http://evil.test"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    EXPECT_EQ(events_.stream_count(), 0u);
}

TEST_F(PageServerTest, NotificationsAreListedInOrder)
{
    httplib::Client client("127.0.0.1", server_->port());
    auto res = client.Get(("/control/notifications?token=" + TOKEN).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "[]");

    notifier_.notify("Focus done", "Nice \"work\"", std::string("Glass"));
    notifier_.notify("Break over", "Back to it", std::nullopt);
    notifier_.notify("Quiet", "no sound", std::string());
    res = client.Get(("/control/notifications?token=" + TOKEN).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"([{"title":"Focus done","body":"Nice \"work\"","sound":"Glass"},)"
                         R"({"title":"Break over","body":"Back to it","sound":null},)"
                         R"({"title":"Quiet","body":"no sound","sound":null}])");
}

TEST(SimToken, IsLongRandomHex)
{
    auto a = make_token();
    auto b = make_token();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 64u);  // 256 bits
    EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(token_equals(*a, *a));
    EXPECT_FALSE(token_equals(*a, *b));
    EXPECT_FALSE(token_equals("", ""));
}

}  // namespace
}  // namespace tamsel::platform::sim
