#include "platform/sim/sim_page_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "base/embedded_asset.hpp"
#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "platform/sim/sim_clock.hpp"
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

// "<p>hi</p>" as the Brotli encoder writes it at quality 11.
const char PANEL_BR[] = "\x0b\x04\x80\x3c\x70\x3e\x68\x69\x3c\x2f\x70\x3e\x03";
const EmbeddedAsset PAGES[] = {
    {"/assets/app.js", {PANEL_BR, sizeof PANEL_BR - 1}, 9},
    {"/panel.html", {PANEL_BR, sizeof PANEL_BR - 1}, 9},
};
const EmbeddedAsset DESKTOP[] = {{"/", {PANEL_BR, sizeof PANEL_BR - 1}, 9}};

// One request written as raw bytes on a new connection; answers what came back
// before the server closed it or `wait` passed.
std::string raw_exchange(int port, const std::string& request,
                         std::chrono::milliseconds wait = tamsel::testing::WAIT_DEADLINE)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return "";
    }
    timeval tv{static_cast<time_t>(wait.count() / 1000),
               static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buf[4096];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, static_cast<size_t>(n));
        if (answer.find("\r\n\r\n") != std::string::npos &&
            answer.find("Content-Length: ") != std::string::npos) {
            // Enough for the status and headers of a short answer.
            const auto len = std::stoul(answer.substr(answer.find("Content-Length: ") + 16));
            if (answer.size() >= answer.find("\r\n\r\n") + 4 + len) break;
        }
    }
    close(fd);
    return answer;
}

int status_of(const std::string& answer)
{
    return answer.size() > 12 ? std::atoi(answer.substr(9, 3).c_str()) : -1;
}

// A connection of the test's own, written and read as raw bytes.
class Peer {
public:
    explicit Peer(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        // A server that neither reads nor closes fails a send instead of holding it.
        timeval tv{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    ~Peer() { close(fd_); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    bool say(const std::string& text)
    {
        return send(fd_, text.data(), text.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(text.size());
    }
    // The status of the next answer; -1 if the connection ended or `wait` passed first.
    int answer_status(std::chrono::milliseconds wait = tamsel::testing::WAIT_DEADLINE)
    {
        std::string answer;
        const auto until = std::chrono::steady_clock::now() + wait;
        char buf[4096];
        while (std::chrono::steady_clock::now() < until) {
            const auto head_end = answer.find("\r\n\r\n");
            const auto length_at = answer.find("Content-Length: ");
            if (head_end != std::string::npos && length_at != std::string::npos &&
                answer.size() >= head_end + 4 + std::stoul(answer.substr(length_at + 16)))
                return status_of(answer);
            if (!readable_within(until)) break;
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.append(buf, static_cast<size_t>(n));
        }
        return -1;
    }
    // Whether the server ends the connection within `wait`, sending nothing.
    bool ended_within(std::chrono::milliseconds wait)
    {
        char buf[64];
        return readable_within(std::chrono::steady_clock::now() + wait) &&
               recv(fd_, buf, sizeof buf, 0) <= 0;
    }

private:
    bool readable_within(std::chrono::steady_clock::time_point until)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) > 0;
    }

    int fd_;
    bool connected_ = false;
};

struct Call {
    std::string cmd;
    std::string args;
    std::string window;
};

class PageServerTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }

    void start(PageServerLimits limits = {})
    {
        if (server_) server_->stop();
        server_.reset();
        PageServerConfig config;
        config.limits = limits;
        config.pages = PAGES;
        config.desktop = DESKTOP;
        config.token = TOKEN;
        config.events = &events_;
        config.notifier = &notifier_;
        config.clock = &clock_;
        config.invoke = [this](PageCall call, PageAnswerFn done) {
            {
                std::lock_guard lock(mutex_);
                calls_.push_back(Call{call.cmd, json::to_compact(call.args), call.window});
                // Answered by the test, whenever it chooses.
                if (call.cmd == "later") return later_.push_back(std::move(done));
            }
            if (call.cmd == "fails") return done(PageAnswer{false, "invalid: a \"quoted\" reason"});
            done(PageAnswer{true, "{\"echo\":" + json::to_compact(call.args) + "}"});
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
    // Answers every "later" call waiting so far.
    void answer_later_calls()
    {
        std::vector<PageAnswerFn> waiting;
        {
            std::lock_guard lock(mutex_);
            waiting.swap(later_);
        }
        for (auto& done : waiting) done(PageAnswer{true, "\"late\""});
    }
    // Whether the server holds `n` calls within a few seconds; a request's end
    // is seen by the server just after its answer went out.
    bool calls_held_becomes(size_t n)
    {
        const auto until = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
        while (server_->calls_held() != n) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    SimClock clock_;
    SimEventStreams events_;
    RecordingNotifier notifier_;
    std::unique_ptr<SimPageServer> server_;
    std::mutex mutex_;
    std::vector<Call> calls_;          // Guarded by mutex_.
    std::vector<PageAnswerFn> later_;  // Guarded by mutex_.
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

TEST_F(PageServerTest, ACallIsHeldOnlyUntilItsRequestEnds)
{
    // Many answered calls on one kept-open connection leave nothing behind.
    httplib::Client client("127.0.0.1", server_->port());
    client.set_keep_alive(true);
    for (int i = 0; i < 200; ++i) {
        auto res = client.Post("/invoke", bearer(), R"({"cmd":"get_state"})", "application/json");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
    }
    EXPECT_TRUE(calls_held_becomes(0)) << server_->calls_held();

    // A call waiting for its command is held, and let go once answered.
    std::thread caller([this] {
        auto res = post(R"({"cmd":"later"})", bearer());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, R"({"ok":"late"})");
    });
    EXPECT_TRUE(calls_held_becomes(1)) << server_->calls_held();
    while (calls().size() < 201) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    answer_later_calls();
    caller.join();
    EXPECT_TRUE(calls_held_becomes(0)) << server_->calls_held();
}

TEST_F(PageServerTest, StoppingAnswersTheCallsStillWaiting)
{
    std::thread caller([this] {
        auto res = post(R"({"cmd":"later"})", bearer());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 503);
    });
    ASSERT_TRUE(calls_held_becomes(1));
    server_->stop();
    caller.join();
    answer_later_calls();  // an answer after the stop goes nowhere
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
    const std::string by_name = "localhost:" + std::to_string(server_->port());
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
        // A page opened by name: the origin follows the host it was opened at.
        {"opened at localhost",
         {{"Authorization", "Bearer " + TOKEN}, {"Host", by_name}, {"Origin", "http://" + by_name}},
         200},
        {"opened at localhost, numeric origin",
         {{"Authorization", "Bearer " + TOKEN}, {"Host", by_name}, {"Origin", own}},
         403},
        {"numeric host, localhost origin",
         {{"Authorization", "Bearer " + TOKEN}, {"Origin", "http://" + by_name}},
         403},
    };
    for (const auto& c : cases) {
        auto res = post(body, c.headers);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name;
    }
    EXPECT_EQ(calls().size(), 2u);  // only the own-origin calls ran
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

TEST_F(PageServerTest, StreamsAreBoundedAndNeverHoldUpCalls)
{
    // A parked stream learns that its reader left at its next keep-alive line.
    PageServerLimits limits;
    limits.keep_alive_every = std::chrono::milliseconds(100);
    start(limits);
    const int port = server_->port();
    std::vector<std::unique_ptr<testing::SseReader>> readers;
    for (int i = 0; i < 40; ++i)
        readers.push_back(
            std::make_unique<testing::SseReader>("127.0.0.1", port, "/events?token=" + TOKEN));
    int connected = 0;
    int refused = 0;
    for (auto& r : readers) {
        const auto until = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
        while (!r->status() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (r->status() == 200) ++connected;
        if (r->status() == 503) ++refused;
    }
    EXPECT_EQ(connected, 32);
    EXPECT_EQ(refused, 8);

    // Every stream is open and waiting; a call still gets its answer.
    auto res = post(R"({"cmd":"get_state","args":{}})", bearer());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, R"({"ok":{"echo":{}}})");

    // A stream whose reader left frees its place.
    readers.front().reset();
    const auto until = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
    std::optional<int> status;
    while (std::chrono::steady_clock::now() < until) {
        testing::SseReader again("127.0.0.1", port, "/events?token=" + TOKEN);
        while (!again.status() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        status = again.status();
        if (status == 200) break;
    }
    EXPECT_EQ(status, 200);
}

// The numbers of the events named `name` in `events`, read from their "seq".
std::vector<int> sequence_of(const std::vector<testing::SseEvent>& events, const std::string& name)
{
    std::vector<int> out;
    for (const auto& e : events) {
        if (e.event != name) continue;
        const auto at = e.data.find("\"seq\":");
        out.push_back(at == std::string::npos ? -1 : std::atoi(e.data.c_str() + at + 6));
    }
    return out;
}

std::vector<int> counting(int from, int to, int step = 1)
{
    std::vector<int> out;
    for (int i = from; i < to; i += step) out.push_back(i);
    return out;
}

// A page that sends its request and never reads: a tiny receive buffer, so its
// socket fills at once.
class StalledReader {
public:
    StalledReader(int port, const std::string& path) : fd_(socket(AF_INET, SOCK_STREAM, 0))
    {
        int small = 4096;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
        ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              send(fd_, request.data(), request.size(), MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(request.size());
    }
    ~StalledReader() { close(fd_); }
    StalledReader(const StalledReader&) = delete;
    StalledReader& operator=(const StalledReader&) = delete;
    bool ok() const { return ok_; }

private:
    int fd_;
    bool ok_ = false;
};

// A small frame pushed while its connection is parked goes out on the pushing
// thread; a large one, or one behind a queued frame, through the loop. Each
// reader, of any window, sees every event once and in the order it was emitted,
// while another thread emits too and a reader leaves midway.
TEST_F(PageServerTest, EveryStreamGetsEachEventOnceInTheOrderItWasEmitted)
{
    const int port = server_->port();
    const std::vector<std::string> windows = {"panel", "panel", "banner", "onboarding"};
    std::vector<std::unique_ptr<testing::SseReader>> readers;
    for (const auto& window : windows)
        readers.push_back(std::make_unique<testing::SseReader>(
            "127.0.0.1", port, "/events?token=" + TOKEN + "&window=" + window));
    auto leaving =
        std::make_unique<testing::SseReader>("127.0.0.1", port, "/events?token=" + TOKEN);
    for (auto& reader : readers) ASSERT_TRUE(reader->wait_connected());
    ASSERT_TRUE(leaving->wait_connected());

    constexpr int TICKS = 400;
    constexpr int STATE_EVERY = 25;
    constexpr int BURST = 10;
    const std::string large(3000, 'x');
    // After each burst an emitter waits until its readers have the burst's last
    // event: the connections park between bursts, and no queue comes near its
    // bound however slowly the readers are served. A reader that never gets it
    // ends the waiting (the checks below say what it missed).
    const auto until = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
    const auto catch_up = [&](int i, const std::vector<testing::SseReader*>& of,
                              const std::string& event, bool& pacing) {
        if (!pacing || i % BURST != BURST - 1) return;
        const std::string frame =
            format_event_frame(event, "{\"seq\":" + std::to_string(i) + "}");
        for (auto* reader : of) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pacing = reader->wait_until(
                [&](const std::string& text) { return text.find(frame) != std::string::npos; },
                left);
            if (!pacing) return;
        }
    };
    std::vector<testing::SseReader*> all;
    for (auto& reader : readers) all.push_back(reader.get());
    testing::SseReader* const banner = readers[2].get();
    std::thread other([&] {
        bool pacing = true;
        for (int i = 0; i < TICKS; ++i) {
            events_.emit_to("banner", "nudge", "{\"seq\":" + std::to_string(i) + "}");
            catch_up(i, {banner}, "nudge", pacing);
        }
    });
    bool pacing = true;
    for (int i = 0; i < TICKS; ++i) {
        const std::string seq = std::to_string(i);
        events_.emit("tick", "{\"seq\":" + seq + "}");
        if (i % STATE_EVERY == 0)
            events_.emit("state_changed", "{\"seq\":" + seq + ",\"pad\":\"" + large + "\"}");
        if (i == TICKS / 2) leaving.reset();
        catch_up(i, all, "tick", pacing);
    }
    other.join();
    events_.emit("done", "{}");

    for (size_t r = 0; r < readers.size(); ++r) {
        ASSERT_TRUE(readers[r]->wait_for_event("done")) << r;
        const auto events = readers[r]->events();
        EXPECT_EQ(sequence_of(events, "tick"), counting(0, TICKS)) << r;
        EXPECT_EQ(sequence_of(events, "state_changed"), counting(0, TICKS, STATE_EVERY)) << r;
        EXPECT_EQ(sequence_of(events, "nudge"),
                  windows[r] == "banner" ? counting(0, TICKS) : std::vector<int>{})
            << r;
    }
}

// What arrives on a stream's socket after the head, waiting up to `wait` for
// `size` bytes.
std::string read_raw(int fd, size_t size, std::chrono::milliseconds wait = tamsel::testing::WAIT_DEADLINE)
{
    std::string out;
    const auto until = std::chrono::steady_clock::now() + wait;
    char buf[4096];
    while (out.size() < size && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = recv(fd, buf, std::min(sizeof buf, size - out.size()), 0);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// The bytes of each event are those the loop writes, whether they leave on the
// emitting thread or through the loop: chunks to an HTTP/1.1 request, the bare
// frames to an HTTP/1.0 one.
TEST_F(PageServerTest, AnEventReachesTheSocketFramedAsTheLoopFramesIt)
{
    const int port = server_->port();
    const std::string pad(405, 'a');
    const std::string tick = "event: tick\ndata: {}\n\n";                 // 0x16 bytes
    const std::string longer = "event: tick\ndata: \"" + pad + "\"\n\n";  // 0x1AB bytes
    const std::string large = "event: tick\ndata: \"" + std::string(3000, 'b') + "\"\n\n";  // 0xBCE
    struct Case {
        const char* version;
        std::string greeting;
        std::vector<std::string> wire;
    };
    const Case cases[] = {
        {"HTTP/1.1",
         "D\r\n: connected\n\n\r\n",
         {"16\r\n" + tick + "\r\n", "1AB\r\n" + longer + "\r\n", "BCE\r\n" + large + "\r\n"}},
        {"HTTP/1.0", ": connected\n\n", {tick, longer, large}},
    };
    for (const auto& c : cases) {
        Peer page(port);
        ASSERT_TRUE(page.connected());
        const int fd = page.fd();
        ASSERT_TRUE(page.say(std::string("GET /events?token=") + TOKEN + " " + c.version +
                             "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n"));
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos) {
            const std::string more = read_raw(fd, 1);
            ASSERT_FALSE(more.empty()) << c.version;
            head += more;
        }
        EXPECT_EQ(read_raw(fd, c.greeting.size()), c.greeting) << c.version;
        // Each event once the one before it has arrived: by then the connection
        // has its turn of the loop behind it.
        for (size_t i = 0; i < c.wire.size(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::string& frame = i == 0 ? tick : i == 1 ? longer : large;
            const std::string payload = frame.substr(18, frame.size() - 20);
            events_.emit("tick", payload);
            EXPECT_EQ(read_raw(fd, c.wire[i].size()), c.wire[i]) << c.version << " " << i;
        }
    }
}

// A page that stops reading fills its socket and then its queue, and its stream
// is closed; the emitter never waits for it, and a reader beside it misses nothing.
TEST_F(PageServerTest, AReaderThatStopsReadingIsClosedWithoutHoldingUpAnother)
{
    const int port = server_->port();
    StalledReader stalled(port, "/events?token=" + TOKEN);
    ASSERT_TRUE(stalled.ok());
    testing::SseReader live("127.0.0.1", port, "/events?token=" + TOKEN);
    ASSERT_TRUE(live.wait_connected());
    const auto until = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
    while (events_.stream_count() != 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(events_.stream_count(), 2u);

    // Large frames fill the stalled socket quickly; the small ones between them
    // could each go straight to a socket.
    const std::string large(16 * 1024, 'x');
    size_t expected = std::string(": connected\n\n").size();
    int sent = 0;
    for (; sent < 4000 && events_.stream_count() == 2; ++sent) {
        const std::string seq = "{\"seq\":" + std::to_string(sent);
        const std::string payload = sent % 2 ? seq + "}" : seq + ",\"pad\":\"" + large + "\"}";
        events_.emit("tick", payload);
        expected += format_event_frame("tick", payload).size();
        // The reader that reads is let catch up, so that only the stalled one falls behind.
        if (sent % 16 == 15) {
            ASSERT_TRUE(live.wait_until([&](const std::string& t) { return t.size() >= expected; },
                                        std::chrono::seconds(20)));
        }
    }
    EXPECT_EQ(events_.stream_count(), 1u);
    events_.emit("done", "{}");
    ASSERT_TRUE(live.wait_for_event("done", std::chrono::seconds(20)));
    EXPECT_EQ(sequence_of(live.events(), "tick"), counting(0, sent));
}

TEST_F(PageServerTest, TheTokenIsCheckedBeforeAnyBodyIsRead)
{
    // A chunked body that would run to 64 MiB, without the token: refused at its
    // headers, and only the first chunk was ever sent.
    std::string request =
        "POST /invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) +
        "\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" + std::string(0x100000, 'x') + "\r\n";
    const std::string answer = raw_exchange(server_->port(), request);
    EXPECT_EQ(status_of(answer), 401) << answer.substr(0, 200);
    EXPECT_TRUE(calls().empty());
}

// What is past a bound is answered, not met with a closed connection; a body is
// never read on past its limit.
TEST_F(PageServerTest, RequestsPastTheirBoundsAreAnsweredWithTheirStatus)
{
    const int port = server_->port();
    const std::string host = "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string head = "POST /invoke HTTP/1.1" + host + "Authorization: Bearer " + TOKEN;
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    const auto parameters = [](int n) {
        std::string query;
        for (int i = 0; i < n; ++i) query += (i ? "&p" : "?p") + std::to_string(i) + "=1";
        return query;
    };
    struct Case {
        const char* what;
        std::string request;
        // Sent after the request again and again, up to 64 MiB, while the server takes it.
        std::string then;
        int status;
    };
    const Case cases[] = {
        {"a chunked body past 1 MiB", head + "\r\nTransfer-Encoding: chunked\r\n\r\n", chunk, 413},
        {"a body whose length is past 1 MiB", head + "\r\nContent-Length: 67108864\r\n\r\n", chunk,
         413},
        {"1,000 parameters", "GET /panel.html" + parameters(1000) + " HTTP/1.1" + host + "\r\n", "",
         414},
        {"an address past 8 KiB",
         "GET /panel.html?p=" + std::string(9000, 'a') + " HTTP/1.1" + host + "\r\n", "", 414},
        {"64 parameters",
         "GET /panel.html" + parameters(64) + " HTTP/1.1" + host +
             "Accept-Encoding: identity\r\n\r\n",
         "", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Peer peer(port);
        ASSERT_TRUE(peer.say(c.request));
        size_t sent = 0;
        if (!c.then.empty()) {
            while (sent < (size_t{64} << 20) && peer.say(c.then)) sent += c.then.size();
            EXPECT_LT(sent, size_t{16} << 20) << "the server kept reading a body past its limit";
        }
        EXPECT_EQ(peer.answer_status(), c.status);
    }
    EXPECT_TRUE(calls().empty());
    auto res = post(R"({"cmd":"get_state"})", bearer());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(PageServerTest, RequestLinesAndHeadersAreBounded)
{
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
    // A request line with no end, and thousands of headers.
    const std::string long_line = "GET /" + std::string(200000, 'a');
    std::string many = "GET /panel.html HTTP/1.1\r\n" + host;
    for (int i = 0; i < 5000; ++i) many += "X-H" + std::to_string(i) + ": v\r\n";
    many += "\r\n";
    for (const std::string& request : {long_line, many}) {
        const std::string answer = raw_exchange(server_->port(), request);
        const int status = status_of(answer);
        // Refused with an answer, or the connection closed: never served, never kept.
        EXPECT_TRUE(status == -1 || status == 414 || status == 431 || status == 400)
            << answer.substr(0, 120);
    }
    auto res = post(R"({"cmd":"get_state"})", bearer());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

// Sends `first` on a new connection, then the headers of a request that never
// end, moving the server's clock on past `deadline` again and again until the
// server, once it has seen the connection, cuts it; answers whether it did.
bool cut_while_arriving(SimClock& clock, int port, const std::string& first,
                        std::chrono::milliseconds deadline)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    send(fd, first.data(), first.size(), MSG_NOSIGNAL);
    const std::string start_line = "GET /panel.html HTTP/1.1\r\nX-Slow: ";
    send(fd, start_line.data(), start_line.size(), MSG_NOSIGNAL);
    timeval tv{0, 50000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    bool cut = false;
    for (int i = 0; i < 200 && !cut; ++i) {
        clock.advance(deadline + std::chrono::seconds(1));
        char answer[4096];
        cut = recv(fd, answer, sizeof answer, 0) == 0 || send(fd, "a", 1, MSG_NOSIGNAL) <= 0;
    }
    close(fd);
    return cut;
}

TEST_F(PageServerTest, ARequestThatArrivesTooSlowlyIsCutAtItsDeadline)
{
    // The sweeper sleeps until the first connection comes: this one wakes it.
    EXPECT_TRUE(
        cut_while_arriving(clock_, server_->port(), "", PageServerLimits{}.request_deadline));

    // A request that arrives in time is served while the clock stands still.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
    EXPECT_EQ(status_of(raw_exchange(server_->port(), "GET /panel.html HTTP/1.1\r\n" + host +
                                                          "Accept-Encoding: identity\r\n\r\n")),
              200);
}

std::string invoke_request(int port, const std::string& token)
{
    const std::string body = R"({"cmd":"get_state"})";
    return "POST /invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nAuthorization: Bearer " + token + "\r\nContent-Type: application/json" +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Any local process can open sockets and say nothing. They hold their places only
// for the header deadline, and at the cap the oldest of them make room: a page
// with the token is never shut out.
TEST_F(PageServerTest, IdleSocketsPastTheCapNeverShutOutAClientWithTheToken)
{
    PageServerLimits limits;
    limits.max_connections = 16;
    start(limits);
    const int port = server_->port();
    Peer page(port);
    ASSERT_TRUE(page.say(invoke_request(port, TOKEN)));
    ASSERT_EQ(page.answer_status(), 200);

    std::vector<std::unique_ptr<Peer>> idle;
    for (int i = 0; i < 48; ++i) {
        idle.push_back(std::make_unique<Peer>(port));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
    // A connection that shows the token only in a page address counts as one that showed it.
    Peer cookie_page(port);
    ASSERT_TRUE(cookie_page.say("GET /panel.html?token=" + TOKEN + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(port) + "\r\n\r\n"));
    ASSERT_EQ(cookie_page.answer_status(), 302);

    // The kept-open connection with the token is kept, and a new one gets in.
    ASSERT_TRUE(page.say(invoke_request(port, TOKEN)));
    EXPECT_EQ(page.answer_status(), 200);
    Peer newcomer(port);
    ASSERT_TRUE(newcomer.say(invoke_request(port, TOKEN)));
    EXPECT_EQ(newcomer.answer_status(), 200);
    for (int i = 0; i < 3; ++i) {
        Peer again(port);
        ASSERT_TRUE(again.say(invoke_request(port, TOKEN)));
        EXPECT_EQ(again.answer_status(), 200) << i;
    }
    ASSERT_TRUE(cookie_page.say(invoke_request(port, TOKEN)));
    EXPECT_EQ(cookie_page.answer_status(), 200);

    // The oldest idle sockets made the room; the newest still hold theirs.
    EXPECT_TRUE(idle.front()->ended_within(tamsel::testing::WAIT_DEADLINE));
    EXPECT_FALSE(idle.back()->ended_within(std::chrono::milliseconds(100)));
}

TEST_F(PageServerTest, AConnectionWithoutTheTokenIsDroppedAtTheHeaderDeadline)
{
    const int port = server_->port();
    const PageServerLimits limits;
    Peer silent(port);
    Peer slow(port);
    ASSERT_TRUE(slow.say("GET /panel.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)));
    // Served a page without the token, then idle.
    Peer served(port);
    ASSERT_TRUE(served.say("GET /panel.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\n\r\n"));
    ASSERT_EQ(served.answer_status(), 200);
    // With the token, then idle: the loop has taken every connection above by now.
    Peer page(port);
    ASSERT_TRUE(page.say(invoke_request(port, TOKEN)));
    ASSERT_EQ(page.answer_status(), 200);

    clock_.advance(limits.header_deadline + std::chrono::seconds(1));
    ASSERT_LT(limits.header_deadline + std::chrono::seconds(1), limits.request_deadline);
    EXPECT_TRUE(silent.ended_within(tamsel::testing::WAIT_DEADLINE));
    EXPECT_TRUE(slow.ended_within(tamsel::testing::WAIT_DEADLINE));
    EXPECT_TRUE(served.ended_within(tamsel::testing::WAIT_DEADLINE));
    ASSERT_TRUE(page.say(invoke_request(port, TOKEN)));
    EXPECT_EQ(page.answer_status(), 200);
}

// An open stream due no keep-alive line for a long while lets the sweeper sleep
// that long; a connection that comes, or a kept-open one that begins its next
// request, still has its deadline kept.
TEST_F(PageServerTest, DeadlinesHoldWhileAStreamIsOpen)
{
    PageServerLimits limits;
    limits.request_deadline = std::chrono::milliseconds(300);
    limits.keep_alive_every = std::chrono::seconds(60);
    start(limits);
    const int port = server_->port();
    testing::SseReader reader("127.0.0.1", port, "/events?token=" + TOKEN);
    const auto until = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
    while (!reader.status() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(reader.status(), 200);
    // Time for the sweeper to settle into its long sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));

    EXPECT_TRUE(cut_while_arriving(clock_, port, "", limits.request_deadline));
    const std::string whole =
        "GET /panel.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    EXPECT_TRUE(cut_while_arriving(clock_, port, whole, limits.request_deadline));
}

TEST_F(PageServerTest, OnlyRequestsNamingThisServerAreServed)
{
    const int port = server_->port();
    for (const std::string& host :
         {std::string("evil.test"), std::string("evil.test:") + std::to_string(port),
          std::string("127.0.0.1"), std::string("127.0.0.2:") + std::to_string(port)}) {
        const std::string answer =
            raw_exchange(port, "GET /panel.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        EXPECT_EQ(status_of(answer), 403) << host;
    }
    for (const std::string& host : {std::string("127.0.0.1:") + std::to_string(port),
                                    std::string("localhost:") + std::to_string(port)}) {
        const std::string answer =
            raw_exchange(port, "GET /panel.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        EXPECT_EQ(status_of(answer), 200) << host;
    }
}

TEST_F(PageServerTest, PagesComeFromTheTableWithTheHtmlRetry)
{
    httplib::Client client("127.0.0.1", server_->port());
    // Only the desktop page, from this very origin, may frame a page: a page on
    // another port of this host would be sent the session cookie.
    struct Case {
        const char* path;
        int status;
        const char* type;
        bool framed_by_desktop;
    };
    const Case cases[] = {
        {"/panel.html", 200, "text/html; charset=utf-8", true},
        {"/panel", 200, "text/html; charset=utf-8", true},
        {"/assets/app.js", 200, "text/javascript; charset=utf-8", true},
        {"/", 200, "text/html; charset=utf-8", false},
        {"/index.html", 404, nullptr, false},
        {"/missing.css", 404, nullptr, false},
    };
    for (const auto& c : cases) {
        auto res = client.Get(c.path, httplib::Headers{{"Accept-Encoding", "identity"}});
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"),
                  c.framed_by_desktop ? "frame-ancestors 'self'" : "frame-ancestors 'none'")
            << c.path;
        EXPECT_EQ(res->get_header_value("X-Frame-Options"),
                  c.framed_by_desktop ? "SAMEORIGIN" : "DENY")
            << c.path;
        if (!c.type) continue;
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(res->body, "<p>hi</p>") << c.path;
    }
    // A browser that takes Brotli gets the stored bytes as they are.
    httplib::Client raw("127.0.0.1", server_->port());
    raw.set_decompress(false);
    auto res = raw.Get("/panel.html", httplib::Headers{{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Encoding"), "br");
    EXPECT_EQ(res->body, std::string(PANEL_BR, sizeof PANEL_BR - 1));
}

std::string header_of(const std::string& answer, const std::string& name)
{
    const auto at = answer.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    const auto from = at + name.size() + 4;
    return answer.substr(from, answer.find("\r\n", from) - from);
}

// Cookies go to every port of a host: the session cookie must open this server
// only, and only to the browser it was given to, never be the token itself.
TEST_F(PageServerTest, ATokenInAPageAddressBecomesASessionCookieThatIsNotTheToken)
{
    const int port = server_->port();
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get(("/panel.html?token=" + TOKEN + "&window=panel").c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302);
    EXPECT_EQ(res->get_header_value("Location"), "/panel.html?window=panel");
    const std::string cookie = res->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
    const std::string pair = cookie.substr(0, cookie.find(';'));
    const std::string name = pair.substr(0, pair.find('='));
    const std::string value = pair.substr(pair.find('=') + 1);
    EXPECT_EQ(cookie.find(TOKEN), std::string::npos) << cookie;
    ASSERT_FALSE(value.empty());

    struct Case {
        const char* what;
        httplib::Headers headers;
        std::string query;
        int status;
    };
    const Case cases[] = {
        {"the cookie as given", {{"Cookie", pair}}, "", 200},
        {"the cookie among others", {{"Cookie", "a=1; " + pair + "; b=2"}}, "", 200},
        {"the token in the cookie", {{"Cookie", name + "=" + TOKEN}}, "", 401},
        {"the cookie's value as the bearer", {{"Authorization", "Bearer " + value}}, "", 401},
        {"the cookie's value in the address", {}, "?token=" + value, 401},
        {"the value under another port's name",
         {{"Cookie", "tamsel_session_" + std::to_string(port + 1) + "=" + value}},
         "",
         401},
        {"a made-up value", {{"Cookie", name + "=nope"}}, "", 401},
    };
    for (const auto& c : cases) {
        auto listed = client.Get(("/control/notifications" + c.query).c_str(), c.headers);
        ASSERT_TRUE(listed) << c.what;
        EXPECT_EQ(listed->status, c.status) << c.what;
        auto called = client.Post(("/invoke" + c.query).c_str(), c.headers,
                                  R"({"cmd":"get_state"})", "application/json");
        ASSERT_TRUE(called) << c.what;
        EXPECT_EQ(called->status, c.status) << c.what;
    }

    auto wrong = client.Get("/panel.html?token=nope");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);

    // A new start is a new session.
    server_.reset();
    start(PageServerLimits{});
    httplib::Client next("127.0.0.1", server_->port());
    auto again = next.Get(("/panel.html?token=" + TOKEN).c_str());
    ASSERT_TRUE(again);
    const std::string next_cookie = again->get_header_value("Set-Cookie");
    const auto value_at = next_cookie.find('=') + 1;
    EXPECT_NE(next_cookie.substr(value_at, next_cookie.find(';') - value_at), value);
}

// The browser is sent back to a path of this server, whatever the address was.
TEST_F(PageServerTest, TheTokenRedirectStaysOnThisServer)
{
    const int port = server_->port();
    const struct {
        const char* target;
        const char* location;
    } cases[] = {
        {"/panel.html?token=T&window=panel", "/panel.html?window=panel"},
        {"/?token=T", "/"},
        {"//elsewhere.example/x?token=T", "/elsewhere.example/x"},
        {"///elsewhere.example?token=T", "/elsewhere.example"},
        {"/%2F%2Felsewhere.example/?token=T", "/elsewhere.example/"},
        {"/\\elsewhere.example?token=T", "/elsewhere.example"},
        {"/%5C%5Celsewhere.example?token=T", "/elsewhere.example"},
        {"/a%5C%2F%2Fb%0D%0AX:%20y?token=T", "/a%5C//b%0D%0AX%3A%20y"},
    };
    for (const auto& c : cases) {
        std::string target = c.target;
        target.replace(target.find("token=T") + 6, 1, TOKEN);
        const std::string answer =
            raw_exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                   std::to_string(port) + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(status_of(answer), 302) << c.target;
        EXPECT_EQ(header_of(answer, "Location"), c.location) << c.target;
    }
}

// Another account on this machine may learn the cookie (its server on another
// port was sent it); presenting it from that account's socket opens nothing.
TEST_F(PageServerTest, TheSessionCookieOpensNothingFromAnotherAccount)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another account";
    const int port = server_->port();
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get(("/panel.html?token=" + TOKEN).c_str());
    ASSERT_TRUE(res);
    const std::string cookie = res->get_header_value("Set-Cookie");
    const std::string pair = cookie.substr(0, cookie.find(';'));
    const std::string request = "GET /control/notifications HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(port) + "\r\nCookie: " + pair +
                                "\r\nConnection: close\r\n\r\n";
    // The child of a threaded process keeps to system calls.
    auto status_as = [&](uid_t uid) {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return -2;
        const pid_t child = fork();
        if (child == 0) {
            close(pipe_fds[0]);
            if (uid != 0 && (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0))
                _exit(1);
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            char answer[16] = {};
            if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0)
                _exit(1);
            size_t got = 0;
            while (got < 12) {
                const ssize_t n = recv(fd, answer + got, 12 - got, 0);
                if (n <= 0) _exit(1);
                got += static_cast<size_t>(n);
            }
            const int status =
                (answer[9] - '0') * 100 + (answer[10] - '0') * 10 + (answer[11] - '0');
            (void)!write(pipe_fds[1], &status, sizeof status);
            _exit(0);
        }
        close(pipe_fds[1]);
        int status = -3;
        if (read(pipe_fds[0], &status, sizeof status) != sizeof status) status = -4;
        close(pipe_fds[0]);
        waitpid(child, nullptr, 0);
        return status;
    };
    EXPECT_EQ(status_as(0), 200);
    EXPECT_EQ(status_as(65534), 401);
    // The token itself still opens the server to any account that has it.
    EXPECT_EQ(status_of(raw_exchange(port, "GET /control/notifications?token=" + TOKEN +
                                               " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                               std::to_string(port) +
                                               "\r\nConnection: close\r\n\r\n")),
              200);
}

TEST_F(PageServerTest, ErrorTextsQuoteOnlyAnExcerptOfTheirInput)
{
    const std::string garbage = "{\"cmd\": " + std::string(500000, 'x');
    auto res = post(garbage, bearer());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_LT(res->body.size(), 1000u);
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
