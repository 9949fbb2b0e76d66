// The site, forever-block and adult-list commands, and the unblock requests that
// lift what they block.

#include "commands/site_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "base/json_writer.hpp"
#include "commands/adult_search.hpp"
#include "state/forever.hpp"
#include "state/settings.hpp"
#include "unit/commands/command_fixture.hpp"

namespace tamsel::commands {
namespace {

class SiteCommands : public CommandFixture {
protected:
    void SetUp() override { pin_now("2026-03-02T10:00:00.000Z"); }
    // The list is copied into sites_ so the returned pointer outlives the data() copy. Each call
    // overwrites sites_, so an earlier pointer no longer points at a current entry. It returns
    // null when the domain is absent.
    const state::BlockedSite* site(std::string_view domain)
    {
        sites_ = data().settings.sites;
        for (const auto& s : sites_)
            if (s.domain == domain) return &s;
        return nullptr;
    }
    size_t changes_of(std::string_view kind)
    {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& c : data().pending) n += c.kind == kind;
        return n;
    }
    std::vector<state::BlockedSite> sites_;
};

TEST_F(SiteCommands, AddSiteNormalisesAppendsOrSwitchesOn)
{
    ASSERT_OK(call("add_site", R"({"domain":" HTTPS://www.Example.com/feed ","group":"news"})"));
    const auto* added = site("example.com");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(*added, (state::BlockedSite{"example.com", "Example", "news", true}));
    // A new site is appended at the end of the list.
    EXPECT_EQ(data().settings.sites.back().domain, "example.com");
    ASSERT_EQ(changes_of("settings"), 1u);
    EXPECT_EQ(data().pending.back().id, "settings");
    // The queued change holds the whole settings as they now stand and their stamp.
    EXPECT_EQ(data().pending.back().data, state::settings_to_value(data().settings));
    EXPECT_EQ(data().pending.back().updated_at, data().settings.updated_at);

    // A listed site that is off: on again, its group and name as they were.
    edit([](state::Data& d) {
        for (auto& s : d.settings.sites)
            if (s.domain == "example.com") s = {"example.com", "Mine", "news", false};
    });
    // Re-adding an off site only switches it on; the requested group is ignored and the name stays
    // "Mine".
    ASSERT_OK(call("add_site", R"({"domain":"example.com","group":"shopping"})"));
    EXPECT_EQ(*site("example.com"), (state::BlockedSite{"example.com", "Mine", "news", true}));
    size_t count = data().settings.sites.size();
    ASSERT_OK(call("add_site", R"({"domain":"example.com","group":"social"})"));
    // Adding a site that is already on adds no entry.
    EXPECT_EQ(data().settings.sites.size(), count);
}

TEST_F(SiteCommands, RefusalsAndTheirTexts)
{
    const std::string enter = "invalid: Enter a site like youtube.com.";
    struct Case {
        const char* command;
        const char* args;
        std::string error;
    } cases[] = {
        {"add_site", R"({"domain":"localhost","group":"Social"})", enter},  // domain first
        {"add_site", R"({"domain":"example.com","group":"Social"})",
         "invalid: Sites go in Social media, News or Shopping."},
        {"add_site", R"({"domain":"example.com","group":" news"})",
         "invalid: Sites go in Social media, News or Shopping."},
        {"add_site", R"({"domain":"example.com"})",
         "invalid args `group` for command `add_site`: command add_site missing required key "
         "group"},
        {"add_lifetime", R"({"domain":"ex_ample.com"})", enter},
        {"add_lifetime", R"({"domain":"b\u00fccher.de"})", enter},
        {"set_site_on", R"({"domain":"nowhere.example","on":true})",
         "invalid: That site isn't on the list."},
        {"search_adult_list", R"({"query":3})",
         "invalid args `query` for command `search_adult_list`: invalid type: integer `3`, "
         "expected a string"},
    };
    auto before = data();
    for (const auto& c : cases) EXPECT_EQ(error_of(c.command, c.args), c.error) << c.args;
    // A refusal leaves the data as it was, saves nothing and emits no event.
    EXPECT_EQ(data(), before);
    EXPECT_FALSE(saved());
    EXPECT_EQ(emitted(), 0u);
}

TEST_F(SiteCommands, SetSiteOnStampsOnlyARealChange)
{
    ASSERT_OK(call("add_site", R"({"domain":"example.com","group":"news"})"));
    // Clearing the queue makes the counts below cover only set_site_on.
    edit([](state::Data& d) { d.pending.clear(); });
    ASSERT_OK(call("set_site_on", R"({"domain":"WWW.EXAMPLE.COM/x","on":true})"));
    EXPECT_EQ(changes_of("settings"), 0u);  // already on: saved and emitted, not queued
    EXPECT_TRUE(saved());
    ASSERT_OK(call("set_site_on", R"({"domain":"example.com","on":false})"));
    EXPECT_FALSE(site("example.com")->on);
    // Switching off is a real change and queues exactly one settings change.
    EXPECT_EQ(changes_of("settings"), 1u);

    // A text that does not normalise is looked up as given.
    edit([](state::Data& d) { d.settings.sites.push_back({"odd_name", "Odd", "news", true}); });
    // "odd_name" fails normalisation for its underscore but still matches the stored entry as
    // given.
    ASSERT_OK(call("set_site_on", R"({"domain":"odd_name","on":false})"));
    EXPECT_FALSE(site("odd_name")->on);
}

// Ending early is the one way out of a running block: no switch may open a site
// the block holds before it ends.
TEST_F(SiteCommands, ARunningBlockKeepsItsSitesOnUntilItEnds)
{
    ASSERT_OK(call("add_site", R"({"domain":"example.com","group":"news"})"));
    ASSERT_OK(call("add_site", R"({"domain":"other.org","group":"news"})"));
    ASSERT_OK(call("set_site_on", R"({"domain":"other.org","on":false})"));
    // From the pinned 10:00, the block runs 30 minutes over example.com, the only site that is on.
    ASSERT_OK(call("start_quick_block", R"({"minutes":30})"));
    const state::Settings before = data().settings;
    using Sites = std::vector<state::BlockedSite>;
    // Serialises a copy of the settings from before with `change` applied, as full update_settings
    // arguments.
    auto settings_with = [&](const std::function<void(Sites&)>& change) {
        state::Settings settings = before;
        change(settings.sites);
        return fmt::format(R"({{"settings":{}}})",
                           json::to_compact(state::settings_to_value(settings)));
    };
    // This assumes example.com is in the list; erase or -> on the end iterator would be undefined.
    auto example = [](Sites& sites) {
        return std::find_if(sites.begin(), sites.end(),
                            [](const auto& s) { return s.domain == "example.com"; });
    };
    struct Case {
        const char* what;
        const char* command;
        std::string args;
    };
    const Case refused[] = {
        {"switched off", "set_site_on", R"({"domain":"example.com","on":false})"},
        {"switched off in the settings", "update_settings",
         settings_with([&](Sites& sites) { example(sites)->on = false; })},
        {"removed in the settings", "update_settings",
         settings_with([&](Sites& sites) { sites.erase(example(sites)); })},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        // The error names the site by its stored name, "Example".
        EXPECT_EQ(error_of(c.command, c.args),
                  "block_running: Example stays blocked until the block ends.");
        EXPECT_EQ(data().settings, before);
    }

    // Whatever adds to the block, or leaves it as it is, goes through.
    const Case allowed[] = {
        {"renamed in the settings", "update_settings",
         settings_with([&](Sites& sites) { example(sites)->name = "Mine"; })},
        {"switched on", "set_site_on", R"({"domain":"other.org","on":true})"},
        {"added", "add_site", R"({"domain":"new.net","group":"social"})"},
    };
    for (const auto& c : allowed) {
        SCOPED_TRACE(c.what);
        // Renaming, switching on another site and adding one all leave example.com blocked, so
        // each call passes.
        EXPECT_OK(call(c.command, c.args));
    }

    // Once the block is over the switch is free again.
    pin_now("2026-03-02T10:31:00.000Z");
    // At 10:31 the 30-minute block from 10:00 is over.
    EXPECT_OK(call("set_site_on", R"({"domain":"example.com","on":false})"));
    EXPECT_FALSE(site("example.com")->on);
}

TEST_F(SiteCommands, AForeverBlockIsAddedOnce)
{
    ASSERT_OK(call("add_lifetime", R"({"domain":"https://www.example.com/x"})"));
    // Both texts normalise to example.com, so the second add is a no-op for the list.
    ASSERT_OK(call("add_lifetime", R"({"domain":"EXAMPLE.COM"})"));
    auto lifetime = data().lifetime;
    ASSERT_EQ(lifetime.size(), 1u);
    EXPECT_EQ(lifetime[0].domain, "example.com");
    // 36 characters: the length of a UUID in its text form.
    EXPECT_EQ(lifetime[0].id.size(), 36u);
    EXPECT_EQ(changes_of("lifetime"), 1u);
    const state::Change change = data().pending.back();
    EXPECT_EQ(change.id, lifetime[0].id);
    EXPECT_EQ(change.updated_at, lifetime[0].confirmed_at);
    EXPECT_EQ(change.data, state::lifetime_block_to_value(lifetime[0]));
    // Two emissions for two calls, so the repeat still emits although it added nothing.
    EXPECT_EQ(emitted(), 2u);
    EXPECT_EQ(state::permanent_domains(data(), state::clock_now()).front(), "example.com");
}

TEST_F(SiteCommands, AdultSearchGivesTheFirstTwentyInByteOrder)
{
    std::vector<std::string> list;
    // The list is stored in descending order, so the sorted reply cannot come from stored order.
    for (int i = 25; i >= 1; --i) list.push_back(fmt::format("tube{:02}.example", i));
    list.push_back("tube03.example");  // a repeat
    list.push_back("other.example");
    list.push_back("TUBE99.example");  // matched as stored: the list is lower case
    edit([&](state::Data& d) { d.adult_domains = list; });

    // The query key is "tube". Matches are de-duplicated, sorted by byte, and cut to 20: tube01 to
    // tube20. TUBE99 does not match the lower-case key.
    auto reply = call("search_adult_list", R"({"query":" HTTPS://www.Tube/anything"})");
    ASSERT_OK(reply);
    std::string expected = "[";
    for (int i = 1; i <= 20; ++i)
        expected += fmt::format("{}\"tube{:02}.example\"", i == 1 ? "" : ",", i);
    EXPECT_EQ(*reply, expected + "]");
    // Each of these queries gives an empty reply.
    for (const char* query :
         {R"({"query":"   "})", R"({"query":"https://www."})", R"({"query":"/tube"})"})
        EXPECT_EQ(*call("search_adult_list", query), "[]") << query;
    // A match may span the dot; "r.ex" is found inside other.example.
    EXPECT_EQ(*call("search_adult_list", R"({"query":"r.ex"})"), R"(["other.example"])");
    // A search changes nothing and tells nobody.
    EXPECT_FALSE(saved());
    EXPECT_EQ(emitted(), 0u);
    // A search does not ask for a sync either.
    EXPECT_FALSE(app_.lock_sync_timers()->wanted_since.has_value());
}

TEST_F(SiteCommands, ConcurrentCallsLoseNoChange)
{
    // Commands run as tasks side by side; each works on its own copy under the one
    // state lock, so none may undo another's change.
    std::vector<std::thread> threads;
    // Each thread adds its own lifetime domain and site, so a lost update would show as a count
    // below 8.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            EXPECT_OK(call("add_lifetime", fmt::format(R"({{"domain":"site{}.example"}})", i)));
            EXPECT_OK(
                call("add_site", fmt::format(R"({{"domain":"s{}.example","group":"news"}})", i)));
            EXPECT_OK(call("search_adult_list", R"({"query":"a"})"));
        });
    for (auto& t : threads) t.join();
    auto d = data();
    EXPECT_EQ(d.lifetime.size(), 8u);
    EXPECT_EQ(changes_of("lifetime"), 8u);
    size_t added = 0;
    for (const auto& s : d.settings.sites)
        added += s.domain.starts_with("s") && s.domain.ends_with(".example");
    EXPECT_EQ(added, 8u);
}

TEST(AdultSearch, KeyDropsOnePrefixOfEachKindInOrder)
{
    EXPECT_EQ(adult_search_key(" HTTPS://WWW.Tube.example/x"), "tube.example");
    EXPECT_EQ(adult_search_key("http://https://x"), "https:");
    EXPECT_EQ(adult_search_key("www.www.x"), "www.x");
    // Lower-casing reaches non-ASCII letters: É becomes é.
    EXPECT_EQ(adult_search_key("\u00c9T"), "\u00e9t");
}

}  // namespace
}  // namespace tamsel::commands
