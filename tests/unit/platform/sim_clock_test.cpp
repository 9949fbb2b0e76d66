// The simulated desktop's clock and the control route that moves it.

#include "platform/sim/sim_clock.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "base/json_parse.hpp"
#include "platform/sim/sim_clock_route.hpp"
#include "platform/sim/sim_page_server.hpp"

namespace tamsel::platform::sim {
namespace {

using namespace std::chrono_literals;

// Real time also passes during a test; a generous bound keeps a loaded machine
// from failing it while a move that was lost or doubled still shows.
constexpr int64_t SLACK_MS = 30'000;

// Polls until `done`, at most 20 s.
bool eventually(const std::function<bool()>& done)
{
    // Uses the real steady clock, not a SimClock, so advances never shorten the 20 s limit; it
    // checks `done` every 2 ms.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// One sample of the three clocks: wall time in ms since the epoch, the monotonic time point and ms
// since boot.
struct Readings {
    int64_t wall_ms;
    Clock::TimePoint monotonic;
    int64_t boot_ms;
};

Readings read(SimClock& clock)
{
    // The three are read one after another, so a few real milliseconds can separate them; SLACK_MS
    // absorbs that gap.
    return {clock.wall_ms(), clock.monotonic_now(), clock.since_boot_ms()};
}

TEST(SimClock, StartsAtTheRealTimeAndAnAdvanceMovesAllThreeTogether)
{
    SimClock clock;
    // The simulated wall clock must start within SLACK_MS of the real system clock.
    const int64_t real_wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
    Readings before = read(clock);
    EXPECT_LE(std::llabs(before.wall_ms - real_wall), SLACK_MS);

    clock.advance(std::chrono::hours(5));
    Readings after = read(clock);
    // Each of the three differences must be at least 5 h (18,000,000 ms) and below 18,030,000 ms,
    // so a lost or doubled advance shows.
    for (int64_t moved :
         {after.wall_ms - before.wall_ms,
          std::chrono::duration_cast<std::chrono::milliseconds>(after.monotonic - before.monotonic)
              .count(),
          after.boot_ms - before.boot_ms}) {
        EXPECT_GE(moved, 5 * 3'600'000);
        EXPECT_LT(moved, 5 * 3'600'000 + SLACK_MS);
    }
}

TEST(SimClock, AnAdvanceWakesASleepOnlyOnceItsDeadlineHasCome)
{
    SimClock clock;
    std::atomic<bool> woke{false};
    // The deadline lies one hour ahead in simulated monotonic time; real time alone will not reach
    // it during the test.
    const auto deadline = clock.monotonic_now() + 1h;
    std::thread sleeper([&] {
        clock.sleep_until(deadline, {});
        woke = true;
    });
    // After 30 min the deadline is still 30 min away, so the sleeper must not wake.
    clock.advance(30min);
    // Half-way: still asleep (this cannot pass wrongly, only fail when it wakes early).
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(woke);
    // This brings the total to 61 min, past the one-hour deadline.
    clock.advance(31min);
    EXPECT_TRUE(eventually([&] { return woke.load(); }));
    sleeper.join();
}

TEST(SimClock, AStopEndsASleep)
{
    SimClock clock;
    // The token goes to sleep_until; a 24 h simulated deadline is never reached, so only the stop
    // can end the sleep.
    std::stop_source stop;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        clock.sleep_until(clock.monotonic_now() + 24h, stop.get_token());
        woke = true;
    });
    stop.request_stop();
    EXPECT_TRUE(eventually([&] { return woke.load(); }));
    sleeper.join();
}

TEST(SimClock, AnAdvanceEndsAWaitOnTheCallersConditionVariable)
{
    SimClock clock;
    std::mutex mutex;
    std::condition_variable cv;
    std::atomic<bool> timed_out{false};
    const auto deadline = clock.monotonic_now() + 1h;
    std::thread waiter([&] {
        std::unique_lock lock(mutex);
        // As the hosts worker waits: notified by nobody, until the deadline.
        while (!clock.wait_until(cv, lock, deadline)) {
        }
        timed_out = true;
    });
    // An advance of exactly one hour is enough, so reaching the deadline counts the same as
    // passing it.
    clock.advance(1h);
    EXPECT_TRUE(eventually([&] { return timed_out.load(); }));
    waiter.join();
}

// A POST of `body` to the route, read as the page server reads it.
ControlRequest clock_request(const std::string& body)
{
    ControlRequest request;
    request.method = "POST";
    request.path = "/control/clock";
    // An empty body leaves request.body unset, which the route reports as "the body is not a JSON
    // object"; any other body must parse, since the result is dereferenced.
    if (!body.empty()) request.body = *json::parse_json(body);
    return request;
}

TEST(ClockRoute, MovesTheClockByWholeSeconds)
{
    SimClock clock;
    const int64_t before = clock.wall_ms();
    // 7200 s is 7,200,000 ms, so the wall clock must move by at least that much and less than that
    // plus SLACK_MS.
    ControlReply reply = advance_clock(clock, clock_request(R"({"advance_s": 7200})"));
    EXPECT_EQ(reply.status, 200);
    const int64_t moved = clock.wall_ms() - before;
    EXPECT_GE(moved, 7'200'000);
    EXPECT_LT(moved, 7'200'000 + SLACK_MS);
    auto answered = json::parse_json(reply.json);
    ASSERT_TRUE(answered && answered->find("wall_ms")) << reply.json;
    // The reply reports the wall time after the move.
    EXPECT_GE(answered->find("wall_ms")->as_int(), before + 7'200'000);

    EXPECT_EQ(advance_clock(clock, clock_request(R"({"advance_s": 0})")).status, 200);
    // Both ends of the accepted range, 0 and 315360000 s, succeed.
    EXPECT_EQ(advance_clock(clock, clock_request(R"({"advance_s": 315360000})")).status, 200);
}

TEST(ClockRoute, RefusesAnythingButAWholeNumberOfSecondsAndMovesNothing)
{
    // One message covers negative, fractional, string, null, above-range and 64-bit-overflowing
    // values alike.
    const std::string range =
        R"({"error":"`advance_s` must be a whole number of seconds from 0 to 315360000"})";
    struct Case {
        const char* body;
        std::string error;
    } cases[] = {
        {R"({"advance_s": -1})", range},
        {R"({"advance_s": 1.5})", range},
        {R"({"advance_s": "60"})", range},
        {R"({"advance_s": null})", range},
        {R"({"advance_s": 315360001})", range},
        {R"({"advance_s": 18446744073709551615})", range},
        {R"({"advance":60})", R"({"error":"`advance_s` is missing"})"},
        {"[60]", R"({"error":"the body is not a JSON object"})"},
        {"", R"({"error":"the body is not a JSON object"})"},
    };
    SimClock clock;
    for (const auto& c : cases) {
        const int64_t before = clock.wall_ms();
        ControlReply reply = advance_clock(clock, clock_request(c.body));
        EXPECT_EQ(reply.status, 400) << c.body;
        EXPECT_EQ(reply.json, c.error) << c.body;
        // A refused request must leave the clock where it was, apart from real time passing.
        EXPECT_LT(clock.wall_ms() - before, SLACK_MS) << c.body;
    }
}

TEST(ClockRoute, IsServedOnlyWithTheToken)
{
    const std::string token = "clock-token-0123456789abcdef";
    SimEventStreams events;
    RecordingNotifier notifier;
    SimClock clock;
    ControlRoutes routes;
    add_clock_routes(routes, clock);
    PageServerConfig config;
    config.token = token;
    config.events = &events;
    config.notifier = &notifier;
    config.clock = &clock;
    config.control = &routes;
    // The route under test never invokes a page; every call is answered with success and "null".
    config.invoke = [](PageCall, PageAnswerFn answer) { answer({true, "null"}); };
    auto server = SimPageServer::start(std::move(config));
    ASSERT_TRUE(server) << server.error().text();
    httplib::Client client("127.0.0.1", (*server)->port());
    const std::string body = R"({"advance_s": 3600})";

    const int64_t start = clock.wall_ms();
    // Refused requests: no Authorization header, a wrong bearer token, and the right token sent
    // from a foreign Origin; either 401 or 403 is accepted.
    for (const httplib::Headers& headers :
         {httplib::Headers{}, httplib::Headers{{"Authorization", "Bearer wrong"}},
          httplib::Headers{{"Authorization", "Bearer " + token},
                           {"Origin", "http://evil.example"}}}) {
        auto res = client.Post("/control/clock", headers, body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_TRUE(res->status == 401 || res->status == 403) << res->status;
    }
    EXPECT_LT(clock.wall_ms() - start, SLACK_MS);

    // The token is accepted both as a bearer header and as a ?token= query parameter; each request
    // moves the clock one hour.
    auto by_header = client.Post("/control/clock", {{"Authorization", "Bearer " + token}}, body,
                                 "application/json");
    ASSERT_TRUE(by_header);
    EXPECT_EQ(by_header->status, 200);
    auto by_query = client.Post("/control/clock?token=" + token, body, "application/json");
    ASSERT_TRUE(by_query);
    EXPECT_EQ(by_query->status, 200);
    // With a valid token, a negative value and a body that is not JSON are both answered with 400
    // and move nothing.
    for (const char* bad : {R"({"advance_s": -5})", "advance_s=60"}) {
        auto res = client.Post("/control/clock?token=" + token, bad, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << bad;
    }

    // Only the two accepted requests moved the clock, so the total is 2 h (7,200,000 ms) plus real
    // time.
    const int64_t moved = clock.wall_ms() - start;
    EXPECT_GE(moved, 2 * 3'600'000);
    EXPECT_LT(moved, 2 * 3'600'000 + SLACK_MS);
    (*server)->stop();
}

}  // namespace
}  // namespace tamsel::platform::sim
