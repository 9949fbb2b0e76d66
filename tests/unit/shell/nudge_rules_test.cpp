// The pure rules of the nudges: the settings they read, the on-task decision, the
// chime's window and texts, the presenting detection and the payloads.

#include <gtest/gtest.h>

#include "base/json_parse.hpp"
#include "base/try.hpp"
#include "shell/frontapp.hpp"
#include "shell/nudge_config.hpp"
#include "shell/nudge_display.hpp"
#include "shell/nudge_event.hpp"
#include "shell/on_task.hpp"
#include "shell/presenting.hpp"

namespace tamsel::shell {
namespace {

// Parses the literal JSON settings used by the read_cfg cases.
json::Value parse(std::string_view text)
{
    return TAMSEL_MUST(json::parse_json(text));
}

TEST(UrlHost, CutsSchemePathPortAndWww)
{
    struct Case {
        const char* address;
        std::optional<std::string> host;
    };
    const Case cases[] = {
        {"https://www.YouTube.com/watch?v=1", "youtube.com"},
        {"http://docs.rs:8080/x", "docs.rs"},
        {"https://mail.google.com#inbox", "mail.google.com"},
        {"https://github.com?tab=1", "github.com"},
        {"github.com/x", std::nullopt},
        {"https:///path", std::nullopt},
        {"file://", std::nullopt},
        {"  https:// Example.ORG /", "example.org"},
    };
    for (const auto& c : cases) EXPECT_EQ(url_host(c.address), c.host) << c.address;
}

TEST(OnTask, DecidesByAppNameAndSiteHost)
{
    struct Case {
        const char* name;
        std::optional<std::string> host;
        std::vector<std::string> entries;
        OnTaskVerdict verdict;
    };
    // A verdict is the pair on task and drift target. The target is the site host when a site
    // decides, otherwise the app name, so an empty name gives an empty target.
    const std::vector<Case> cases = {
        // Apps: the entry is compared in lower case with the name in lower case.
        {"Xcode", std::nullopt, {" XCODE "}, {true, ""}},
        {"Slack", std::nullopt, {"Xcode"}, {false, "Slack"}},
        {"", std::nullopt, {"Xcode"}, {false, ""}},
        // Sites: an entry given as an address or with a path counts by its host.
        {"Safari", "github.com", {"https://www.github.com/me"}, {true, ""}},
        {"Safari", "docs.github.com", {"github.com/x"}, {true, ""}},
        // Ends with the listed text but without a dot before it: a drift.
        {"Safari", "notgithub.com", {"github.com"}, {false, "notgithub.com"}},
        // A browser listed as an app and no site entries: on task whatever the site.
        {"Safari", "youtube.com", {"Safari", "Xcode"}, {true, ""}},
        // With a site entry too, a foreign site is a drift even in a listed browser.
        {"Safari", "youtube.com", {"Safari", "github.com"}, {false, "youtube.com"}},
        // App file names are no site entries.
        {"Safari", "youtube.com", {"safari", "Notes.app"}, {true, ""}},
        // A browser not listed at all: the host is the target.
        {"Google Chrome", "reddit.com", {"Xcode"}, {false, "reddit.com"}},
        {"Safari", "youtube.com", {}, {false, "youtube.com"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide_on_task(c.name, c.host, c.entries), c.verdict)
            << c.name << " " << c.host.value_or("-");
}

TEST(NudgeCfg, ReadsObjectsArraysAndFallsBackAsAWhole)
{
    // Cfg{} is the default that every fallback below is compared against.
    Cfg defaults;
    EXPECT_EQ(read_cfg(nullptr), defaults);
    json::Value null_settings;
    // A null settings value is read like no settings at all.
    EXPECT_EQ(read_cfg(&null_settings), defaults);

    json::Value partial = parse(R"({"nudges": {"checkin_min": 5, "other": 1}})");
    // Unknown keys such as "other" are ignored, and keys that are missing keep their defaults.
    Cfg cfg = read_cfg(&partial);
    EXPECT_EQ(cfg.nudges.checkin_min, 5u);
    EXPECT_TRUE(cfg.nudges.drift_enabled);  // missing: the nudges' own default
    EXPECT_EQ(cfg.chime, ChimeCfg{});

    // One value of the wrong type anywhere: everything takes the defaults.
    json::Value mixed = parse(R"({"nudges": {"checkin_min": 5}, "chime": ["x"]})");
    // Even the valid checkin_min of 5 is lost here, because the chime value is an array of the
    // wrong element type.
    EXPECT_EQ(read_cfg(&mixed), defaults);

    // Arrays are read by position: nudges fills enabled, checkin_min and drift_enabled in that
    // order, and chime fills enabled and then from. Positions the arrays lack keep their defaults,
    // so drift_grace_sec stays 60 and chime.to stays 20:00.
    json::Value arrays = parse(R"({"nudges": [false, 0, false], "chime": [true, "22:00"]})");
    cfg = read_cfg(&arrays);
    EXPECT_FALSE(cfg.nudges.enabled);
    EXPECT_EQ(cfg.nudges.checkin_min, 0u);
    EXPECT_FALSE(cfg.nudges.drift_enabled);
    EXPECT_EQ(cfg.nudges.drift_grace_sec, 60u);
    EXPECT_TRUE(cfg.chime.enabled);
    EXPECT_EQ(cfg.chime.from, "22:00");
    EXPECT_EQ(cfg.chime.to, "20:00");

    // A negative or fractional minute count, a string in place of the nudges object, and a number
    // as the sound name each count as a wrong type.
    for (const char* bad :
         {R"({"nudges": {"checkin_min": -1}})", R"({"nudges": {"checkin_min": 1.5}})",
          R"({"nudges": "on"})", R"({"chime": {"sound": 3}})"}) {
        json::Value v = parse(bad);
        EXPECT_EQ(read_cfg(&v), defaults) << bad;
    }
}

TEST(NudgeCfg, CheckinIntervalIsAMinuteToTwoHours)
{
    // Minutes are clamped to between 1 and 120 and converted to seconds: 0 becomes 60, 15 becomes
    // 900, and 500 is cut to 7200.
    const std::pair<uint64_t, uint64_t> cases[] = {
        {0, 60}, {1, 60}, {15, 900}, {120, 7200}, {500, 7200}};
    for (auto [minutes, seconds] : cases) {
        NudgeCfg cfg;
        cfg.checkin_min = minutes;
        EXPECT_EQ(checkin_interval_sec(cfg), seconds) << minutes;
    }
}

TEST(Chime, ParsesTimesAndKeepsItsWindow)
{
    // Minutes since midnight: 08:00 is 8*60 = 480, and " 7 : 5 " reads as 7*60+5 = 425 once the
    // spaces around each part are trimmed.
    EXPECT_EQ(parse_chime_time("08:00"), 480u);
    EXPECT_EQ(parse_chime_time(" 7 : 5 "), 425u);
    EXPECT_EQ(parse_chime_time("25:99"), 1599u);  // no range check
    // A colon is required, both parts must be digits, and a sign is refused.
    EXPECT_EQ(parse_chime_time("0800"), std::nullopt);
    EXPECT_EQ(parse_chime_time("8:xx"), std::nullopt);
    EXPECT_EQ(parse_chime_time("-1:00"), std::nullopt);

    struct Case {
        const char* from;
        const char* to;
        std::vector<unsigned> in;
        std::vector<unsigned> out;
    };
    // An hour is in the window when its start lies between from and to, both ends included. So
    // 08:30–20:00 takes 9 and 20 but not 8, and 22:00–06:00 wraps past midnight and takes 6 but
    // not 7. A from that cannot be parsed leaves every hour out.
    const Case cases[] = {
        {"08:00", "20:00", {8, 12, 20}, {0, 7, 21, 23}},
        {"08:30", "20:00", {9, 20}, {8}},
        // Past midnight: 22:00 through 06:00.
        {"22:00", "06:00", {22, 23, 0, 3, 6}, {7, 12, 21}},
        {"xx", "06:00", {}, {0, 6, 12}},
    };
    for (const auto& c : cases) {
        ChimeCfg cfg;
        cfg.from = c.from;
        cfg.to = c.to;
        for (unsigned h : c.in) EXPECT_TRUE(chime_hour_in_window(cfg, h)) << c.from << " " << h;
        for (unsigned h : c.out) EXPECT_FALSE(chime_hour_in_window(cfg, h)) << c.from << " " << h;
    }

    // Hours 0 to 23 are printed on a 12-hour clock, with midnight and noon both shown as 12.
    EXPECT_EQ(chime_time_text(0), "12:00 AM");
    EXPECT_EQ(chime_time_text(9), "9:00 AM");
    EXPECT_EQ(chime_time_text(12), "12:00 PM");
    EXPECT_EQ(chime_time_text(23), "11:00 PM");

    ChimeCfg blank;
    // A sound name made only of whitespace falls back to the default sound.
    blank.sound = " \t";
    EXPECT_EQ(chime_sound_name(blank), "Glass");
}

TEST(Presenting, SharingWindowsAndDoNotDisturb)
{
    using platform::OnScreenWindow;
    // Sharing is read from the window's owner and title. The owner must match exactly, while title
    // words match in any case. A plain meeting window, or a slide show from an owner that is not
    // listed, does not count.
    const std::pair<OnScreenWindow, bool> windows[] = {
        {{"CptHost", ""}, true},
        {{"Google Chrome", "meet.example is sharing your screen"}, true},
        {{"Arc", "Someone Is Sharing A Tab"}, true},
        {{"zoom.us", "Screen Share"}, true},
        {{"zoom.us", "Zoom Meeting"}, false},
        {{"Microsoft Teams (work or school)", "Sharing control bar"}, true},
        {{"Cisco Webex Meetings", "Sharing"}, true},
        {{"Slack", "Huddle with Ann"}, true},
        {{"Microsoft PowerPoint", "PowerPoint Slide Show - deck"}, true},
        {{"Keynote", "slide show"}, false},
        {{"cpthost", ""}, false},  // the owner is compared as it is
    };
    for (const auto& [window, sharing] : windows)
        EXPECT_EQ(window_shows_sharing(window), sharing) << window.owner << " / " << window.name;

    // Do not disturb is on when some entry under data holds a non-empty storeAssertionRecords
    // list. Any other JSON counts as off, and only text that is not JSON gives no answer.
    EXPECT_EQ(dnd_from_assertions(R"({"data":[{"storeAssertionRecords":[{}]}]})"), true);
    EXPECT_EQ(dnd_from_assertions(R"({"data":[{"storeAssertionRecords":[]}, {}]})"), false);
    EXPECT_EQ(dnd_from_assertions(R"({"data":{}})"), false);
    EXPECT_EQ(dnd_from_assertions("not json"), std::nullopt);
}

class FakeSignals final : public platform::PresenceSignals {
public:
    bool mic = false;
    bool camera = false;
    std::vector<platform::OnScreenWindow> windows;
    std::optional<std::string> assertions;
    std::optional<std::string> stored;
    int window_reads = 0;

    bool microphone_in_use() override { return mic; }
    bool camera_in_use() override { return camera; }
    std::vector<platform::OnScreenWindow> on_screen_windows() override
    {
        ++window_reads;
        return windows;
    }
    std::optional<std::string> dnd_assertions() override { return assertions; }
    std::optional<std::string> dnd_default() override { return stored; }
};

TEST(Presenting, FirstSignalWinsAndTheStoredDefaultIsTheFallback)
{
    // The signals are asked in order, and the first one that answers true decides.
    FakeSignals s;
    EXPECT_FALSE(is_presenting(s));
    s.mic = true;
    EXPECT_TRUE(is_presenting(s));
    EXPECT_EQ(s.window_reads, 1);  // the microphone answered: no window list read
    s.mic = false;
    s.camera = true;
    EXPECT_TRUE(is_presenting(s));
    s.camera = false;
    // An unreadable assertions file: `defaults` decides.
    s.stored = " 0\n";
    EXPECT_FALSE(is_presenting(s));
    s.stored = "1\n";
    EXPECT_TRUE(is_presenting(s));
    // A readable assertions file decides alone.
    s.assertions = R"({"data":[]})";
    EXPECT_FALSE(is_presenting(s));
}

TEST(FrontApp, BrowsersScriptsAndIgnoredNames)
{
    platform::FrontApp safari{"Safari", "com.apple.Safari", 10, {}};
    platform::FrontApp chrome{"Google Chrome", "com.google.Chrome", 11, {}};
    platform::FrontApp notes{"Notes", "com.apple.Notes", 12, {}};
    // A known browser gets its own script for reading the front page's address; an app that is not
    // a browser gets nullptr.
    ASSERT_NE(browser_of(safari), nullptr);
    EXPECT_EQ(address_script(*browser_of(safari)),
              "tell application \"Safari\" to if (count of windows) > 0 then return URL of front "
              "document");
    EXPECT_EQ(address_script(*browser_of(chrome)),
              "tell application \"Google Chrome\" to if (count of windows) > 0 then return URL of "
              "active tab of front window");
    EXPECT_EQ(browser_of(notes), nullptr);

    // Ignored names match in any case, but only as the whole name.
    EXPECT_TRUE(is_ignored_app_name("FINDER"));
    EXPECT_TRUE(is_ignored_app_name("control center"));
    EXPECT_FALSE(is_ignored_app_name("Finder2"));
}

TEST(Nudge, PayloadHasEveryKeyInOrder)
{
    // Unset fields are written as null, yet every key is present in a fixed order, and the quotes
    // in the title are escaped.
    Nudge drift{.kind = "drift", .task_title = "Write \"intro\"", .drift_seconds = 75};
    EXPECT_EQ(nudge_json(drift),
              R"({"kind":"drift","task_title":"Write \"intro\"","remaining_label":null,)"
              R"("drift_target":null,"drift_seconds":75,"read_line":null,"read_label":null,)"
              R"("chime_time":null})");
    EXPECT_EQ(nudge_hide_json("chime"), R"({"kind":"chime"})");
}

TEST(NudgeFrame, BannerCentredBelowTheMenuBarStripAcrossTheTop)
{
    // The banner gets a position but no width of its own.
    NudgeMonitor retina{0, 0, 2880, 1800, 2};
    NudgeFrame banner = nudge_frame(WINDOW_BANNER, retina, 24);
    EXPECT_EQ(banner.x, 880);
    EXPECT_EQ(banner.y, 60);
    EXPECT_FALSE(banner.width);
    // The strip starts at the monitor's left edge, 2880, at y 50 (twice the inset of 25), and its
    // width of 1920 is half of 3840.
    NudgeFrame strip = nudge_frame(WINDOW_MARQUEE, NudgeMonitor{2880, 0, 3840, 2160, 2}, 25);
    EXPECT_EQ(strip.x, 2880);
    EXPECT_EQ(strip.y, 50);
    EXPECT_EQ(strip.width, 1920);
    EXPECT_EQ(strip.height, 120);
}

}  // namespace
}  // namespace tamsel::shell
