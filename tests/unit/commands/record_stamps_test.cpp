// The stamps that the sync's last writer wins by: each reads the clock when it is
// written, never the instant the command read before it waited for the state lock.

#include <fmt/format.h>

#include <functional>

#include "base/json_parse.hpp"
#include "platform/clock.hpp"
#include "unit/commands/command_fixture.hpp"

namespace tamsel::commands {
namespace {

// A clock that moves on by a second at every reading of the wall time, as a
// busy machine's would between a command's start and its write.
class SteppingClock final : public platform::Clock {
public:
    int64_t wall_ms() override { return wall_ms_ += 1000; }
    TimePoint monotonic_now() override { return TimePoint(std::chrono::hours(1000)); }
    int64_t since_boot_ms() override { return 5'000'000; }
    void sleep_until(TimePoint, std::stop_token) override {}
    bool wait_until(std::condition_variable&, std::unique_lock<std::mutex>&, TimePoint) override
    {
        return false;
    }

private:
    int64_t wall_ms_ = 1'772'445'600'000;  // 2026-03-02T10:00:00Z
};

class RecordStamps : public CommandFixture {
protected:
    RecordStamps() { state::install_clock(&clock_); }
    ~RecordStamps() override { state::install_clock(nullptr); }
    SteppingClock clock_;
};

TEST_F(RecordStamps, AreReadWhenTheRecordIsWrittenNotBefore)
{
    ASSERT_OK(call("add_lifetime", R"({"domain":"forever.example"})"));
    struct Case {
        const char* command;
        const char* args;
        std::function<std::string(const state::Data&)> stamp;
    } cases[] = {
        {"add_task", R"({"title":"Write","est_minutes":25,"category":"work"})",
         [](const state::Data& d) { return d.tasks.back().updated_at; }},
        {"add_site", R"({"domain":"example.com","group":"news"})",
         [](const state::Data& d) { return d.settings.updated_at; }},
        {"request_unblock", R"({"kind":"own","domain":"forever.example","reason":"moving"})",
         [](const state::Data& d) { return d.unblock_requests.back().updated_at; }},
        {"set_day_plan", R"({"date":"2026-03-02","skipped":false})",
         [](const state::Data& d) { return d.pending.back().updated_at; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto reply = call(c.command, c.args);
        ASSERT_OK(reply);
        // The Snapshot carries the instant the command read first.
        const auto read_first = json::parse_json(*reply).value().find("now")->as_string();
        const auto stamp = c.stamp(data());
        EXPECT_GT(*state::parse_instant(stamp), *state::parse_instant(read_first))
            << stamp << " vs " << read_first;
    }
}

}  // namespace
}  // namespace tamsel::commands
