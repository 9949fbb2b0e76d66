/*
 * Tests the RFC 2822 date reader and the check that learns the server's clock. A RecordingLogger,
 * installed once as the process-wide logger at Debug level, collects each log line as text, so a
 * test can drain it with take and compare exactly what the time check logged. FakeServer answers
 * every request from a handler the test sets; check_server_time reads that response's Date header
 * and either passes the server's instant to the callback or logs one debug line and leaves the
 * callback uncalled. spawn_time_check runs the same check on a TaskRuntime, and join waits for it
 * before the test looks.
 */
#include "sync/time_check.hpp"

#include <mutex>
#include <vector>

#include "base/log.hpp"
#include "fake_server.hpp"
#include "support/testing.hpp"
#include "sync/http_date.hpp"

namespace tamsel::sync {
namespace {

using namespace std::chrono_literals;
using state::Instant;

// Enables every level and target and stores each message as "LEVEL target message"; the mutex is
// there because messages can arrive from TaskRuntime threads.
class RecordingLogger final : public log::Logger {
public:
    bool logger_enabled(log::Level, std::string_view) const override { return true; }
    void logger_log(log::Level level, std::string_view target, std::string_view message) override
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(fmt::format("{} {} {}", log::level_word(level), target, message));
    }
    void logger_flush() override {}

    // Returns the lines so far and leaves the list empty, so each call sees only what was logged
    // since the one before.
    std::vector<std::string> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The first call creates the logger and installs it, checking that installation succeeded; later
// calls return the same one, so it is installed only once for all tests.
RecordingLogger& recording_logger()
{
    static RecordingLogger* logger = [] {
        auto* l = new RecordingLogger();
        EXPECT_TRUE(log::install_logger(l, log::Level::Debug));
        return l;
    }();
    return *logger;
}

// Reads an RFC 3339 time; the callers pass only valid ones.
Instant instant(const char* rfc3339)
{
    return *state::parse_instant(rfc3339);
}

// A null utc means the text must not be read. Offsets are taken away from the local time: "+0130"
// turns 08:30 into 07:00Z, "-0800" into 16:30Z and "EST" into 13:30Z; the two-digit year 26 reads
// as 2026.
TEST(HttpDate, ReadsRfc2822Dates)
{
    struct Case {
        const char* text;
        const char* utc;  // nullptr: does not read
    } cases[] = {
        {"Sun, 01 Mar 2026 08:30:00 GMT", "2026-03-01T08:30:00Z"},
        {"Sun, 1 Mar 2026 08:30:00 +0130", "2026-03-01T07:00:00Z"},
        {"1 mar 2026 08:30 -0800", "2026-03-01T16:30:00Z"},
        {"Sun, 01 Mar 26 08:30:00 EST", "2026-03-01T13:30:00Z"},
        {"  Sun ,  01 Mar 2026 08:30:00 UT  ", "2026-03-01T08:30:00Z"},
        {"Sun, 01 Mar 2026 08:30:00 Z", "2026-03-01T08:30:00Z"},
        {"Mon, 01 Mar 2026 08:30:00 GMT", nullptr},  // the day name does not match
        {"Sun, 31 Feb 2026 08:30:00 GMT", nullptr},
        {"Sun, 01 Mar 2026 24:00:00 GMT", nullptr},
        {"Sun, 01 Mar 2026 08:30:00", nullptr},
        {"Sun, 01 Mar 2026 08:30:00 GMT x", nullptr},
        {"Sun, 01 Mar 2026 08:30:00 +01", nullptr},
        {"2026-03-01T08:30:00Z", nullptr},
        {"Sunday, 01-Mar-26 08:30:00 GMT", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto got = parse_rfc2822(c.text);
        if (c.utc == nullptr)
            EXPECT_FALSE(got.has_value()) << c.text << " -> " << state::to_rfc3339(*got);
        else
            EXPECT_EQ(got, instant(c.utc)) << c.text;
    }
}

// Formats t, cut to whole seconds, as an HTTP Date header in GMT, the first form the table
// accepts.
std::string http_date(Instant t)
{
    return date::format("%a, %d %b %Y %H:%M:%S GMT", date::floor<std::chrono::seconds>(t));
}

TEST(TimeCheck, ServerTenMinutesBehindGivesItsTime)
{
    testing::FakeServer server;
    server.on_request([](const httplib::Request&, httplib::Response& res) {
        res.status = 503;  // the status does not matter
        res.set_header("Date", http_date(state::system_now() - 10min));
    });
    std::optional<Instant> learned;
    check_server_time(server.client(), [&](Instant t) { learned = t; });
    ASSERT_TRUE(learned.has_value());
    // The header loses up to a second to truncation and more time passes before system_now is
    // read, so the correction may sit a little below -600s; the range allows -602s to -599s.
    auto correction = *learned - state::system_now();
    EXPECT_GT(correction, -600s - 2s);
    EXPECT_LT(correction, -600s + 1s);
    // The check makes one unauthenticated request, to /healthz.
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].path, "/healthz");
    EXPECT_EQ(server.received()[0].headers.count("Authorization"), 0u);
}

TEST(TimeCheck, NoUsableDateKeepsTheCorrectionAndLogsWhy)
{
    RecordingLogger& logger = recording_logger();
    logger.take();
    testing::FakeServer server;
    struct Case {
        std::optional<std::string> date;
    } cases[] = {{std::nullopt}, {"yesterday"}, {"Sun, 01 Mar 2026 08:30:00 GMT\x01"}};
    for (const auto& c : cases) {
        // The handler is replaced for each case, so each check sees only that case's header.
        server.on_request([date = c.date](const httplib::Request&, httplib::Response& res) {
            res.status = 200;
            if (date) res.set_header("Date", *date);
        });
        bool called = false;
        check_server_time(server.client(), [&](Instant) { called = true; });
        EXPECT_FALSE(called);
        // Each failed case logs exactly one debug line, and the callback is not called.
        EXPECT_EQ(logger.take(), (std::vector<std::string>{
                                     "DEBUG tamsel_desktop_lib::state time check failed, keeping "
                                     "clock correction: offline: No time from Tamsel."}));
    }
}

TEST(TimeCheck, UnreachableServerLogsTheClientError)
{
    RecordingLogger& logger = recording_logger();
    logger.take();
    // Loopback port 1, where nothing is expected to answer.
    ApiClient client("http://127.0.0.1:1");
    TaskRuntime runtime(2);
    bool called = false;
    spawn_time_check(runtime, client, [&](Instant) { called = true; });
    // Joining first makes sure the spawned check has finished before its result and log are read.
    runtime.join();
    EXPECT_FALSE(called);
    auto lines = logger.take();
    ASSERT_EQ(lines.size(), 1u);
    // Only the start is fixed; the rest of the line carries the client's own error detail.
    EXPECT_TRUE(
        lines[0].starts_with("DEBUG tamsel_desktop_lib::state time check failed, keeping "
                             "clock correction: offline: Can't reach Tamsel ("))
        << lines[0];
}

}  // namespace
}  // namespace tamsel::sync
