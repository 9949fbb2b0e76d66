/*
 * Exercises api_call against an in-process FakeServer. The call reads a JSON envelope with data
 * and error members and decides between a typed result and an ApiError. It sends the bearer token
 * only when one is given, always sends a fixed User-Agent, and posts compact JSON with byte-sorted
 * keys. Unreachable hosts, timeouts and header-splitting tokens are reported as offline. The base
 * URL read from the environment and the session token file, trimmed and required to be UTF-8, are
 * covered too.
 */
#include "sync/api_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>

#include "fake_server.hpp"
#include "support/testing.hpp"
#include "sync/session.hpp"

namespace tamsel::sync {
namespace {

using testing::FakeServer;

// Shared GET request; the offline checks search error text for its token "tok-1" to show it never
// appears there.
const ApiRequest GET_ME{.body = nullptr, .method = Method::Get, .path = "/v1/me", .token = "tok-1"};

TEST(ApiCall, DecidesOnEveryKindOfReply)
{
    FakeServer server;
    // A well-formed envelope with an error code and message yields that error. Otherwise a 2xx
    // status with usable data succeeds. Failing that, 401, 402 and 5xx map to fixed codes, and
    // anything else is invalid with a message quoting the status. Trailing text and a duplicated
    // key make a body unusable.
    struct Case {
        int status;
        const char* body;
        const char* code;  // nullptr: succeeds with url "u"
        const char* message;
    } cases[] = {
        // The error object wins over data, whatever the status.
        {200, R"({"data": {"url": "u"}, "error": {"code": "today_locked", "message": "Locked."}})",
         "today_locked", "Locked."},
        {404, R"({"error": {"code": "not_found", "message": "No such thing."}})", "not_found",
         "No such thing."},
        {200, R"({"data": null})", "invalid", "Unexpected reply from Tamsel (HTTP 200)."},
        {200, R"({})", "invalid", "Unexpected reply from Tamsel (HTTP 200)."},
        {200, R"({"data": {}})", "invalid", "Unexpected reply from Tamsel (HTTP 200)."},
        {200, R"({"data": {"url": "u"}} x)", "invalid", "Unexpected reply from Tamsel (HTTP 200)."},
        {200, R"({"data": {"url": "u"}, "data": {"url": "v"}})", "invalid",
         "Unexpected reply from Tamsel (HTTP 200)."},
        {401, "<html><body>Unauthorized</body></html>", "not_signed_in",
         "Unexpected reply from Tamsel (HTTP 401)."},
        {402, "", "insufficient_balance", "Unexpected reply from Tamsel (HTTP 402)."},
        {503, "", "offline", "Unexpected reply from Tamsel (HTTP 503)."},
        {500, R"({"error": {"code": "boom"}})", "offline",
         "Unexpected reply from Tamsel (HTTP 500)."},
        {400, R"({"data": {"url": "u"}})", "invalid", "Unexpected reply from Tamsel (HTTP 400)."},
        // One JSON object only: an envelope given as an array of its values is no reply.
        {200, R"([{"url": "u"}, null])", "invalid", "Unexpected reply from Tamsel (HTTP 200)."},
        {200, R"([null, {"code": "x", "message": "y"}])", "invalid",
         "Unexpected reply from Tamsel (HTTP 200)."},
        {201, R"({"data": {"url": "u"}})", nullptr, nullptr},
        {200, R"({"error": null, "data": {"url": "u", "extra": [1]}, "meta": 3})", nullptr,
         nullptr},
    };
    for (const auto& c : cases) {
        // Each case replaces the reply given by the same fake server.
        server.reply(c.status, c.body);
        auto r = api_call<UrlResp>(server.client(), GET_ME);
        if (c.code == nullptr) {
            ASSERT_TRUE(r.has_value()) << c.body << " -> " << r.error().text();
            EXPECT_EQ(r->url, "u");
            continue;
        }
        ASSERT_FALSE(r.has_value()) << c.status << " " << c.body;
        EXPECT_EQ(r.error(), (ApiError{c.code, c.message, static_cast<uint16_t>(c.status)}))
            << c.body;
    }
}

TEST(ApiCall, AnyValueExceptNullIsFreeData)
{
    FakeServer server;
    server.reply(200, R"({"data": {"seen": true}})");
    // map_error turns the ApiError into the error type that EXPECT_OK reports.
    EXPECT_OK(api_call<json::Value>(server.client(), GET_ME).map_error([](ApiError e) {
        return e.to_error();
    }));
    // Null data is refused even when any JSON value would be accepted.
    server.reply(200, R"({"data": null})");
    auto r = api_call<json::Value>(server.client(), GET_ME);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, "invalid");
}

TEST(ApiCall, SendsTheTokenOnlyWhenGivenAndTheAgentAlways)
{
    FakeServer server;
    server.reply(200, R"({"data": {}})");
    (void)api_call<json::Value>(server.client(), GET_ME);  // the reply does not matter here
    ApiRequest anonymous{.body = nullptr,
                         .method = Method::Get,
                         .path = "/v1/blocklist/adult",
                         .token = std::nullopt};
    (void)api_call<json::Value>(server.client(), anonymous);
    // Requests are listed in arrival order: index 0 carries the token and index 1 is the anonymous
    // one.
    auto got = server.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].path, "/v1/me");
    EXPECT_EQ(got[0].headers.count("Authorization"), 1u);
    EXPECT_EQ(got[0].headers.find("Authorization")->second, "Bearer tok-1");
    EXPECT_EQ(got[1].headers.count("Authorization"), 0u);
    for (const auto& r : got)
        EXPECT_EQ(r.headers.find("User-Agent")->second, "Tamsel-Desktop/0.2.0");
}

TEST(ApiCall, PostsCompactBodiesWithKeysInByteOrderAtEveryLevel)
{
    FakeServer server;
    server.reply(200, R"({"data": {"server_time": "2026-03-01T08:30:00.000Z"}})");
    // Keys are pushed out of order, including an upper-case "Zed", so the expected body shows byte
    // sorting at both levels. "Zed" precedes "est_minutes" because upper-case letters sort before
    // lower-case ones.
    json::Value change = json::Value::object();
    change.push("kind", "task");
    change.push("id", "t1");
    json::Value data = json::Value::object();
    data.push("title", "Write");
    data.push("est_minutes", 25);
    data.push("Zed", nullptr);
    change.push("data", std::move(data));
    json::Value body = json::Value::object();
    body.push("today", "2026-03-01");
    body.push("since", nullptr);
    body.push("device_id", "d");
    body.push("changes", json::Value(json::Value::Array{std::move(change)}));
    // The body is given by pointer; a null pointer, as in GET_ME, means no body.
    ApiRequest post{.body = &body, .method = Method::Post, .path = "/v1/sync", .token = "tok-1"};
    auto r = api_call<SyncResp>(server.client(), post);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->server_time, "2026-03-01T08:30:00.000Z");

    auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(got[0].body,
              R"({"changes":[{"data":{"Zed":null,"est_minutes":25,"title":"Write"},"id":"t1",)"
              R"("kind":"task"}],"device_id":"d","since":null,"today":"2026-03-01"})");
}

TEST(ApiBaseUrl, TrimsTrailingSlashesAndIgnoresBlankValues)
{
    // Values made only of white space fall back to the default. Any number of trailing slashes is
    // stripped, and leading white space is kept.
    struct Case {
        const char* env;  // nullptr: unset
        std::string expected;
    } cases[] = {
        {nullptr, std::string(DEFAULT_API_BASE_URL)},
        {"", std::string(DEFAULT_API_BASE_URL)},
        {"   ", std::string(DEFAULT_API_BASE_URL)},
        {"\t\n", std::string(DEFAULT_API_BASE_URL)},
        {"https://example.test///", "https://example.test"},
        {"https://example.test/api/", "https://example.test/api"},
        {" https://example.test/", " https://example.test"},  // used as given otherwise
    };
    for (const auto& c : cases) {
        auto env = c.env ? std::optional<std::string>(c.env) : std::nullopt;
        EXPECT_EQ(api_base_url_from(env), c.expected) << (c.env ? c.env : "(unset)");
    }
    EXPECT_EQ(api_base_url_from(std::string("https://x.test/\xff")),
              std::string(DEFAULT_API_BASE_URL));  // not UTF-8
    EXPECT_EQ(DEFAULT_API_BASE_URL.substr(0, 8), "https://");
}

TEST(ApiBaseUrl, PathFollowsABaseGivenWithSlashes)
{
    FakeServer server;
    // The base is trimmed before use, so the request path arrives exactly as "/v1/me".
    ApiClient client(api_base_url_from(server.base_url() + "///"));
    server.reply(200, R"({"data": {"id": "u1", "email": "a@b.c"}})");
    auto r = api_call<User>(client, GET_ME);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->id, "u1");
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].path, "/v1/me");
}

// A port on 127.0.0.1 that nothing listens on.
int closed_port()
{
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back.
    // The socket is closed before returning, so nothing listens there.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    close(fd);
    return ntohs(addr.sin_port);
}

// Unreachable means code "offline", a message "Can't reach Tamsel (...)." with the cause inside,
// no HTTP status, and text without the token.
void expect_cant_reach(const ApiResult<User>& r)
{
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().code, "offline");
    EXPECT_TRUE(r.error().message.starts_with("Can't reach Tamsel (")) << r.error().message;
    EXPECT_TRUE(r.error().message.ends_with(").")) << r.error().message;
    EXPECT_FALSE(r.error().status.has_value());
    EXPECT_EQ(r.error().text().find("tok-1"), std::string::npos) << r.error().text();
}

TEST(ApiCall, UnreachableServerIsOffline)
{
    expect_cant_reach(
        api_call<User>(ApiClient(fmt::format("http://127.0.0.1:{}", closed_port())), GET_ME));
    // An unsupported URL scheme fails the same way as a closed port.
    expect_cant_reach(api_call<User>(ApiClient("gopher://127.0.0.1:1"), GET_ME));
}

TEST(ApiCall, HungRequestTimesOutAsOffline)
{
    FakeServer server;
    std::mutex mutex;
    std::condition_variable cv;
    bool released = false;
    // The handler blocks until released or for five seconds, so the client's own timeouts must end
    // the call first.
    server.on_request([&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
        res.status = 200;
    });
    // With limits of 500 ms and 400 ms, the call must give up within the 1500 ms bound and say
    // "timed out".
    ApiClient client(server.base_url(),
                     {std::chrono::milliseconds(500), std::chrono::milliseconds(400)});
    auto start = std::chrono::steady_clock::now();
    auto r = api_call<User>(client, GET_ME);
    auto waited = std::chrono::steady_clock::now() - start;
    {
        // Releasing the handler after the call lets the server stop without waiting out the five
        // seconds.
        std::lock_guard lock(mutex);
        released = true;
    }
    cv.notify_all();
    expect_cant_reach(r);
    EXPECT_NE(r.error().message.find("timed out"), std::string::npos) << r.error().message;
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
}

TEST(ApiCall, TokenThatWouldSplitTheHeaderIsNotSent)
{
    FakeServer server;
    server.reply(200, R"({"data": {"id": "u1", "email": "a@b.c"}})");
    ApiRequest bad = GET_ME;
    // The CR LF pair would begin a new header line. The request is refused before it is sent, so
    // the server sees nothing and the error reads as offline.
    bad.token = "tok-1\r\nX-Injected: yes";
    expect_cant_reach(api_call<User>(server.client(), bad));
    EXPECT_TRUE(server.received().empty());
}

TEST(SessionToken, IsTrimmedAndEmptyMeansNone)
{
    tamsel::testing::TempDir dir;
    // The whole file is read and trimmed at both ends. An empty result gives no token, and so does
    // text that is not valid UTF-8. Inner spaces stay.
    struct Case {
        std::string content;
        std::optional<std::string> expected;
    } cases[] = {
        {"tok-1\n", "tok-1"},
        {"  tok 1\r\n", "tok 1"},
        {"\u00a0\u3000tok-1\u2028", "tok-1"},  // Unicode white space as well
        {" \n\t ", std::nullopt},
        {"", std::nullopt},
        {"tok-\xff", std::nullopt},         // not UTF-8
        {"\xed\xa0\x80tok", std::nullopt},  // an encoded surrogate is not UTF-8 either
        {"t\xc3\xa9", "t\xc3\xa9"},
    };
    for (const auto& c : cases) {
        tamsel::testing::write_file(dir.path() / "session", c.content);
        EXPECT_EQ(read_session_token(dir.path()), c.expected) << c.content;
    }
    // A missing file also gives no token rather than an error.
    std::filesystem::remove(dir.path() / "session");
    EXPECT_EQ(read_session_token(dir.path()), std::nullopt);
}

TEST(SessionToken, RequireTokenAndErrorText)
{
    // Without a token, require_token fails with not_signed_in. ApiError text is the code, a colon
    // and space, then the message.
    auto none = require_token(std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "not_signed_in: Sign in to do this.");
    EXPECT_EQ(require_token(std::string("t")).value(), "t");
    EXPECT_EQ(api_error_into_string(ApiError{"offline", "Can't reach Tamsel (x: y).", {}}),
              "offline: Can't reach Tamsel (x: y).");
}

}  // namespace
}  // namespace tamsel::sync
