#include "sync/background.hpp"

#include "base/json_writer.hpp"
#include "device_fixture.hpp"
#include "state/settings.hpp"
#include "state/store.hpp"
#include "support/reference_server.hpp"

namespace tamsel::sync {
namespace {

using tamsel::testing::ReferenceServer;
using testing::Device;

// A stand-in normaliser: lower-cases, strips "https://" and a path; refuses
// anything without a dot.
std::optional<std::string> simple_normalize(std::string_view text)
{
    std::string s(text);
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s.starts_with("https://")) s = s.substr(8);
    s = s.substr(0, s.find('/'));
    if (s.find('.') == std::string::npos) return std::nullopt;
    return s;
}

TEST(AdultList, PathEncodesTheVersionByteByByte)
{
    EXPECT_EQ(adult_list_path(std::nullopt), "/v1/blocklist/adult");
    EXPECT_EQ(adult_list_path(std::string("")), "/v1/blocklist/adult?since=");
    EXPECT_EQ(adult_list_path(std::string("v 1/2.x_~-A\xc3\xa9")),
              "/v1/blocklist/adult?since=v%201%2F2.x_~-A%C3%A9");
}

TEST(AdultList, MergeKeepsTheBuiltInListFirstAndDropsRepeatsAndRefusals)
{
    std::vector<std::string> built_in = {"a.com", "b.com"};
    auto merged = merge_adult_domains(
        built_in, {"HTTPS://C.com/x", "c.com", "b.com", "nodot", "d.com"}, simple_normalize);
    EXPECT_EQ(merged, (std::vector<std::string>{"a.com", "b.com", "c.com", "d.com"}));
    EXPECT_EQ(merge_adult_domains(built_in, {"bad", "worse"}, simple_normalize), built_in);
}

TEST(AdultList, RefreshStoresTheListAndVersionAndPacesTheNext)
{
    ReferenceServer server;
    Device d(server.base_url());
    server.set_adult_list(json::Value(5), {"one.example", "ONE.example", "two.example"});
    refresh_adult_list(d.app, d.api, std::nullopt, simple_normalize);
    EXPECT_EQ(server.paths().back(), "/v1/blocklist/adult");
    // A new list wakes the engine, which writes the permanent section at once.
    EXPECT_TRUE(d.app.wake_engine.take());
    state::Data data = d.data();
    EXPECT_EQ(data.adult_version, "5");
    auto built_in = state::default_adult_domains();
    ASSERT_EQ(data.adult_domains.size(), built_in.size() + 2);
    EXPECT_EQ(data.adult_domains.back(), "two.example");
    auto next = d.app.lock_sync_timers()->next_adult_refresh;
    ASSERT_TRUE(next);
    EXPECT_GT(*next - std::chrono::steady_clock::now(), std::chrono::hours(5));

    // Asked with its version, the server sends no domains: the list stays.
    refresh_adult_list(d.app, d.api, data.adult_version, simple_normalize);
    EXPECT_EQ(server.paths().back(), "/v1/blocklist/adult?since=5");
    EXPECT_EQ(d.data().adult_domains, data.adult_domains);
    EXPECT_FALSE(d.app.wake_engine.take());

    // Only refused domains: exactly the built-in list, under the new version.
    server.set_adult_list(json::Value("v 2"), {"nodot"});
    refresh_adult_list(d.app, d.api, std::string("5"), simple_normalize);
    EXPECT_EQ(d.data().adult_domains.list(), built_in);
    EXPECT_EQ(d.data().adult_version, "v 2");
    EXPECT_TRUE(d.app.wake_engine.take());
}

// Saves write the adult-site list from a text kept while it is unchanged: after a
// refresh puts a new list in place, state.json must hold the new list, written
// exactly as a fresh serialisation would.
TEST(AdultList, SavedFileFollowsEachRefreshedList)
{
    ReferenceServer server;
    Device d(server.base_url());
    auto saved = [&] { return tamsel::testing::read_file(d.dir.path() / "state.json"); };
    auto fresh = [&] { return json::to_pretty(record::to_value(d.data())); };
    state::save_state(d.dir.path(), d.data());
    EXPECT_EQ(saved(), fresh());

    server.set_adult_list(json::Value(5), {"one.example", "two.example"});
    refresh_adult_list(d.app, d.api, std::nullopt, simple_normalize);
    ASSERT_EQ(d.data().adult_domains.back(), "two.example");
    EXPECT_EQ(saved(), fresh());

    server.set_adult_list(json::Value(6), {"three.example"});
    refresh_adult_list(d.app, d.api, std::string("5"), simple_normalize);
    ASSERT_EQ(d.data().adult_domains.back(), "three.example");
    EXPECT_EQ(saved(), fresh());
    EXPECT_EQ(saved().find("two.example"), std::string::npos);
}

TEST(AdultList, AFailedRefreshChangesNothing)
{
    Device d("http://127.0.0.1:1");
    state::Data before = d.data();
    refresh_adult_list(d.app, d.api, std::nullopt, simple_normalize);
    EXPECT_EQ(d.data(), before);
    EXPECT_FALSE(d.app.lock_sync_timers()->next_adult_refresh.has_value());
    EXPECT_FALSE(d.app.wake_engine.take());
}

}  // namespace
}  // namespace tamsel::sync
