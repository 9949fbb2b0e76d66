/*
 * Tests the settings model: the defaults, reading a JSON value into Settings, writing Settings
 * back to a value, and the two helpers that name sites. `read_text` is the one path used to read
 * the text cases: it parses the text, then hands the value to `read_settings`. A read either
 * succeeds with every absent key taken from `default_settings()` or fails as a whole with a
 * message naming the field. Writing is checked for its key order, for the byte order of
 * `task_apps` categories, and for a round trip back to an equal Settings.
 */
#include "state/settings.hpp"

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "support/testing.hpp"

namespace tamsel::state {
namespace {

// A parse failure is returned unchanged, so an error may come from the JSON parser as well as from
// `read_settings`; the failing cases below only check that the message contains a given part.
Result<Settings> read_text(const char* text)
{
    auto v = json::parse_json(text);
    if (!v) return tl::unexpected(v.error());
    return read_settings(*v);
}

// Sets all seven nudges fields. A nudges object missing even one of them fails the whole read, as
// the first failing case shows, so the tests embed this full object.
constexpr const char* NUDGES =
    R"({"enabled": false, "checkin_min": 20, "drift_enabled": true, "drift_grace_sec": 30,
        "read_with_me": true, "read_label": "Go", "pause_when_sharing": false})";

// The default list holds twelve sites in fixed slots: six social, three news and three shopping.
// Only the six social ones start switched on.
TEST(Settings, DefaultsHoldTheTwelveSitesInTheirGroups)
{
    Settings s = default_settings();
    ASSERT_EQ(s.sites.size(), 12u);
    EXPECT_EQ(s.sites[0].domain, EXAMPLE_SITE_DOMAIN);
    const char* groups[] = {"social", "social", "social", "social",   "social",   "social",
                            "news",   "news",   "news",   "shopping", "shopping", "shopping"};
    // `i < 6` ties the on flag to the index, so reordering the defaults would break the on checks
    // as well as the group checks.
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(s.sites[i].group, groups[i]) << i;
        EXPECT_EQ(s.sites[i].on, i < 6) << i;
        EXPECT_FALSE(s.sites[i].name.empty()) << i;
    }
    // The entries without a fixed name carry site_label of their domain; three of the
    // social sites show the special display words.
    for (size_t i : {0, 1, 2, 3, 4, 5, 9, 11})
        EXPECT_EQ(s.sites[i].name, site_label(s.sites[i].domain)) << i;
    // These four slots carry a fixed name that differs from what `site_label` would derive from
    // their domain.
    for (size_t i : {6, 7, 8, 10}) EXPECT_NE(s.sites[i].name, site_label(s.sites[i].domain)) << i;
    // The three special display words may sit in any of the first six slots; collecting the names
    // into a set checks for their presence without fixing their order.
    std::set<std::string> words;
    for (size_t i = 0; i < 6; ++i) words.insert(s.sites[i].name);
    EXPECT_TRUE(words.count("X") && words.count("YouTube") && words.count("TikTok"));
    EXPECT_EQ(s.nudges, NudgeSettings{});
    EXPECT_EQ(s.chime.sound, "Glass");
    EXPECT_EQ(s.end_early_wait_min, 5u);
    EXPECT_EQ(s.block_warning_min, 10u);
    EXPECT_TRUE(s.task_apps.empty());
    EXPECT_FALSE(s.updated_at.empty());

    // Comparing the vector's size with the size of a set built from it shows that the twelve adult
    // domains hold no duplicates.
    auto adult = default_adult_domains();
    EXPECT_EQ(adult.size(), 12u);
    EXPECT_EQ(std::set<std::string>(adult.begin(), adult.end()).size(), 12u);
}

// An absent key takes its default value, but a key that is present and wrong fails the whole read.
// A nested object that is present must be complete, because it is not merged with the defaults.
TEST(Settings, ReadingFailsWholeOrFillsFromTheDefaults)
{
    // The empty object reads as the defaults, and `updated_at` is still filled in even though no
    // key gave it.
    auto empty = read_text("{}");
    ASSERT_OK(empty);
    Settings d = default_settings();
    EXPECT_EQ(empty->sites, d.sites);
    EXPECT_FALSE(empty->updated_at.empty());

    // One key given: that key is read, and its neighbours and the nested nudges stay at their
    // defaults, for example `block_warning_min` stays 10.
    auto one = read_text(R"({"end_early_wait_min": 20})");
    ASSERT_OK(one);
    EXPECT_EQ(one->end_early_wait_min, 20u);
    EXPECT_EQ(one->block_warning_min, 10u);
    EXPECT_EQ(one->nudges, d.nudges);

    auto nudges = read_text((std::string(R"({"nudges": )") + NUDGES + "}").c_str());
    ASSERT_OK(nudges);
    EXPECT_EQ(nudges->nudges.read_label, "Go");
    EXPECT_EQ(nudges->nudges.checkin_min, 20u);

    struct Case {
        const char* text;
        const char* error_part;
    } failing[] = {
        {R"({"nudges": {"enabled": true, "checkin_min": 15, "drift_enabled": false,
             "drift_grace_sec": 60, "read_with_me": false, "pause_when_sharing": true}})",
         "missing field `read_label`"},
        {R"({"chime": {"enabled": true, "from": "08:00", "to": "20:00"}})",
         "missing field `sound`"},
        {R"({"sites": [{"domain": "a.com", "name": "A", "group": "social", "on": true},
                       {"domain": "b.com", "name": "B", "group": "news"}]})",
         "missing field `on`"},
        {R"({"task_apps": {"writing": ["Pages", 3]}})", "task_apps.writing[1]"},
        {R"({"task_apps": ["Pages"]})", "task_apps"},
        {R"({"end_early_wait_min": -1})", "end_early_wait_min"},
        {R"({"block_warning_min": 4294967296})", "block_warning_min"},
        {R"({"end_early_wait_min": 2.5})", "end_early_wait_min"},
        {R"({"updated_at": null})", "updated_at"},
        {R"({"chime": null})", "chime"},
        {R"({"end_early_wait_min": 1, "end_early_wait_min": 2})",
         "duplicate field `end_early_wait_min`"},
        {"null", "struct Settings"},
    };
    // Each case must fail, and its message must contain the given part. The cases cover a nested
    // object or a site missing one field, a wrong element type reported with its path
    // (`writing[1]`), an array where an object is expected, a negative count, 2^32 (one past the
    // unsigned 32-bit range), a fraction, null for a string or an object, a repeated key, and a
    // top-level null.
    for (const auto& c : failing) {
        auto r = read_text(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_NE(r.error().message.find(c.error_part), std::string::npos)
            << c.text << " -> " << r.error().message;
    }
}

// `settings_to_value` writes the seven keys in a fixed order. It writes `task_apps` categories
// sorted by bytes, not in the order they were given.
TEST(Settings, ValueHasTheFileKeysWithCategoriesInByteOrder)
{
    Settings s = default_settings();
    // The categories are given as writing, Coding, admin. Byte order puts "Coding" first because
    // 'C' (0x43) sorts before 'a' (0x61).
    s.task_apps = {{"writing", {"Pages", "docs.google.com"}}, {"Coding", {"Xcode"}}, {"admin", {}}};
    json::Value v = settings_to_value(s);
    const char* keys[] = {"nudges", "chime",     "end_early_wait_min", "block_warning_min",
                          "sites",  "task_apps", "updated_at"};
    ASSERT_EQ(v.as_object().size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(v.as_object()[i].first, keys[i]);
    EXPECT_EQ(json::to_compact(*v.find("task_apps")),
              R"({"Coding":["Xcode"],"admin":[],"writing":["Pages","docs.google.com"]})");
    // Reading the written value back must give an equal Settings, so the map's reordering loses
    // nothing.
    auto back = read_settings(v);
    ASSERT_OK(back);
    EXPECT_EQ(*back, s);
}

TEST(Settings, SiteLabel)
{
    struct Case {
        const char* domain;
        const char* label;
    } cases[] = {
        {"reddit.com", "Reddit"},
        {"www.reddit.com", "Reddit"},
        {"news.ycombinator.com", "News"},
        {"youtube.com", "YouTube"},
        {"www.tiktok.com", "TikTok"},
        {"x.com", "X"},
        {"YouTube.com", "YouTube"},  // not the lower-case form: capitalised as it is
        {"youtubes.com", "Youtubes"},
        {".hidden.com", ".hidden.com"},
        {"www..com", "www..com"},
        {"", ""},
        {"localhost", "Localhost"},
        {"www.", "www."},
        {"\xC3\x9F"
         "ig.de",
         "SSig"},
        {"eBay.com", "EBay"},
    };
    // The domain is streamed with each failure so that the failing case can be told apart.
    for (const auto& c : cases) EXPECT_EQ(site_label(c.domain), c.label) << c.domain;
}

TEST(Settings, NewBlockedSiteKeepsAnExplicitName)
{
    EXPECT_EQ(new_blocked_site("youtube.com", "social", true, "Videos"),
              (BlockedSite{"youtube.com", "Videos", "social", true}));
    EXPECT_EQ(new_blocked_site("www.etsy.com", "shopping", false),
              (BlockedSite{"www.etsy.com", "Etsy", "shopping", false}));
}

}  // namespace
}  // namespace tamsel::state
