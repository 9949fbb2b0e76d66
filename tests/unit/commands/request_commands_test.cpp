// Filing and withdrawing unblock requests, and what an open one lifts.

#include "commands/request_commands.hpp"

#include <fmt/format.h>

#include "state/forever.hpp"
#include "unit/commands/command_fixture.hpp"

namespace tamsel::commands {
namespace {

using namespace std::chrono_literals;

std::string request_arg(std::string_view kind, std::string_view domain, std::string_view reason)
{
    return fmt::format(R"({{"kind":"{}","domain":"{}","reason":"{}"}})", kind, domain, reason);
}

class RequestCommands : public CommandFixture {
protected:
    void SetUp() override
    {
        pin_now("2026-03-02T10:00:00.000Z");
        edit([](state::Data& d) {
            d.lifetime = {{"b1", "forever.example", "2026-01-01T00:00:00.000Z"}};
            d.adult_domains = std::vector<std::string>{"adult.example", "other.example"};
        });
    }
};

TEST_F(RequestCommands, RefusalsInTheirOrder)
{
    const std::string long_reason(2001, 'x');
    struct Case {
        std::string args;
        std::string error;
    } cases[] = {
        {request_arg("Own", "bad", " "),
         "invalid: A request is for your own site or an adult-list site."},
        {request_arg("own", "bad", " "), "invalid: Enter a site like youtube.com."},
        {request_arg("own", "forever.example", " \\n\\t "), "invalid: Say why in a few words."},
        {request_arg("own", "forever.example", long_reason),
         "invalid: Keep the reason under 2000 characters."},
        {request_arg("own", "adult.example", "need it"),
         "invalid: That site isn't blocked forever."},
        {R"({"kind":"own","domain":"forever.example"})",
         "invalid args `reason` for command `request_unblock`: command request_unblock missing "
         "required key reason"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of("request_unblock", c.args), c.error) << c.args;
    EXPECT_TRUE(data().unblock_requests.empty());
    EXPECT_FALSE(saved());
}

TEST_F(RequestCommands, ARequestWaitsThreeDaysAndOnlyOneWaitsPerKindAndSite)
{
    const std::string reason(2000, 'y');  // exactly the limit
    ASSERT_OK(call("request_unblock",
                   request_arg("own", "https://www.Forever.example/x", "  " + reason + "  ")));
    auto requests = data().unblock_requests;
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.kind, "own");
    EXPECT_EQ(r.domain, "forever.example");
    EXPECT_EQ(r.reason, reason);
    EXPECT_EQ(*state::parse_instant(r.opens_at) - *state::parse_instant(r.created_at), 72h);
    EXPECT_EQ(r.updated_at, r.created_at);
    ASSERT_EQ(data().pending.size(), 1u);
    EXPECT_EQ(data().pending[0].kind, "unblock_request");
    EXPECT_EQ(data().pending[0].data, state::unblock_request_to_value(r));

    EXPECT_EQ(error_of("request_unblock", request_arg("own", "forever.example", "again")),
              "request_pending: You already asked. It opens after 3 days.");
    // The other kind for the same site is its own request.
    ASSERT_OK(call("request_unblock", request_arg("adult", "forever.example", "also")));
    // Not on the adult list: the kind "adult" does not look the site up.
    ASSERT_OK(call("request_unblock", request_arg("adult", "nowhere.example", "why not")));
    EXPECT_EQ(data().unblock_requests.size(), 3u);

    // Once cancelled it no longer waits, and a new one may be filed.
    ASSERT_OK(call("cancel_request", fmt::format(R"({{"id":"{}"}})", r.id)));
    ASSERT_OK(call("request_unblock", request_arg("own", "forever.example", "later")));
    EXPECT_EQ(data().unblock_requests.size(), 4u);
}

TEST_F(RequestCommands, CancellingTwiceOrAnUnknownIdChangesNothing)
{
    ASSERT_OK(call("request_unblock", request_arg("adult", "adult.example", "research")));
    std::string id = data().unblock_requests[0].id;
    pin_now("2026-03-03T08:00:00.000Z");
    ASSERT_OK(call("cancel_request", fmt::format(R"({{"id":"{}"}})", id)));
    auto cancelled = data().unblock_requests[0];
    ASSERT_TRUE(cancelled.cancelled_at);
    EXPECT_EQ(cancelled.cancelled_at->substr(0, 16), "2026-03-03T08:00");
    EXPECT_EQ(cancelled.updated_at, *cancelled.cancelled_at);
    EXPECT_EQ(data().pending.back().data, state::unblock_request_to_value(cancelled));

    auto before = data();
    pin_now("2026-03-04T08:00:00.000Z");
    ASSERT_OK(call("cancel_request", fmt::format(R"({{"id":"{}"}})", id)));
    ASSERT_OK(call("cancel_request", R"({"id":"unknown"})"));
    EXPECT_EQ(data().unblock_requests, before.unblock_requests);
    EXPECT_EQ(data().pending, before.pending);
}

// The 3-day wait with the engine's rules: an "own" request that opens lifts the
// forever block (and so its line in the permanent section); an "adult" one
// exempts its site only while it is kept.
TEST_F(RequestCommands, AnOpenRequestLiftsItsSiteFromThePermanentList)
{
    ASSERT_OK(call("request_unblock", request_arg("own", "forever.example", "moving on")));
    ASSERT_OK(call("request_unblock", request_arg("adult", "adult.example", "work")));
    // The two are filed on the running clock, possibly a second or more apart.
    const auto filed = *state::parse_instant(data().unblock_requests[0].created_at);
    const auto last_filed = *state::parse_instant(data().unblock_requests[1].created_at);

    auto permanent_at = [&](state::Instant at) {
        auto d = data();
        state::lift_forever_blocks(d, at);
        return state::permanent_domains(d, at);
    };
    using List = std::vector<std::string>;
    EXPECT_EQ(permanent_at(filed + 72h - 1s),
              (List{"forever.example", "adult.example", "other.example"}));
    EXPECT_EQ(permanent_at(last_filed + 72h + 1s), (List{"other.example"}));

    // Cancelled before it opened, the adult site stays blocked after the wait.
    std::string adult_id = data().unblock_requests[1].id;
    ASSERT_OK(call("cancel_request", fmt::format(R"({{"id":"{}"}})", adult_id)));
    EXPECT_EQ(permanent_at(last_filed + 72h + 1s), (List{"adult.example", "other.example"}));
}

}  // namespace
}  // namespace tamsel::commands
