// The nudges loop, pass by pass on a hand-moved monotonic clock.

#include "shell/nudges.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "state/store.hpp"
#include "unit/shell/nudge_fixture.hpp"

namespace tamsel::shell {
namespace {

using namespace std::chrono_literals;
using Nudges = testing::NudgesFixture;
using Strings = std::vector<std::string>;

// JSON numbers may come back signed or unsigned; this reads either kind as uint64_t so they can be
// compared.
uint64_t whole(const json::Value* v)
{
    return v->kind() == json::Value::Kind::UInt ? v->as_uint() : static_cast<uint64_t>(v->as_int());
}

TEST_F(Nudges, ChecksInOncePerIntervalAndHidesAfterEightSeconds)
{
    // Minutes and the interval in seconds they give after clamping: 0 gives 60, and 500 is cut to
    // 7200.
    const std::pair<uint32_t, int> intervals[] = {{0, 60}, {15, 900}, {500, 7200}};
    for (auto [minutes, seconds] : intervals) {
        SCOPED_TRACE(minutes);
        windows_.emitted.clear();
        // Clearing following lets the next pass take the session up afresh, as the pass at 0 s did
        // in the first round.
        memory_.lock()->following = false;
        start_session({"Xcode"}, /*drift=*/false);
        edit([&](state::Data& d) { d.settings.nudges.checkin_min = minutes; });
        pass(0s);  // the session starts: no check-in yet
        // One second before the interval nothing shows; at exactly the interval the check-in
        // banner appears.
        pass(Seconds(seconds - 1));
        EXPECT_EQ(windows_.nudges(), Strings{});
        pass(Seconds(seconds));
        ASSERT_EQ(windows_.nudges(), Strings{"banner:checkin"});
        EXPECT_EQ(windows_.last_nudge().find("task_title")->as_string(), "Write the intro");
        EXPECT_TRUE(windows_.last_nudge().find("remaining_label")->is_string());
        // The hide event comes 8 s after the check-in showed: not at +7, but at +8.
        pass(Seconds(seconds + 7));
        EXPECT_EQ(windows_.hides(), Strings{});
        pass(Seconds(seconds + 8));
        EXPECT_EQ(windows_.hides(), Strings{"banner:checkin"});
        // The hide event goes out first; the window itself is hidden only when the delayed task
        // runs.
        windows_.run_timers();
        EXPECT_EQ(windows_.hidden.back(), "banner");
    }
}

TEST_F(Nudges, DriftCardAfterGraceThenReadAlongOnceThenPlain)
{
    start_session({"Xcode"});
    front("Slack");
    pass(0s);
    // The grace runs 60 s from the first off-task pass at 0, so 58 s is still inside it and the
    // card comes at 60 with drift_seconds 60.
    pass(58s);
    EXPECT_EQ(windows_.nudges(), Strings{});
    pass(60s);
    ASSERT_EQ(windows_.nudges(), Strings{"banner:drift"});
    EXPECT_EQ(windows_.last_nudge().find("drift_target")->as_string(), "Slack");
    EXPECT_EQ(whole(windows_.last_nudge().find("drift_seconds")), 60u);
    // The first card counts and is saved.
    EXPECT_EQ(data().focus->drift_count, 1u);
    // Reading the state back from the directory shows the count was written to disk, not only held
    // in memory.
    EXPECT_EQ(state::load_state(dir_.path()).focus->drift_count, 1u);

    // The check-in at 900 s keeps away from the drift card.
    pass(900s);
    EXPECT_EQ(windows_.nudges().size(), 1u);
    // One interval after the first card: the second, with the read-along strip.
    pass(958s);
    EXPECT_EQ(windows_.nudges().size(), 1u);
    pass(960s);
    // The repeat sends a drift card with drift_seconds 960, counted from the drift's start at 0,
    // followed by the read-along strip. That is why the card sits second to last in emitted.
    EXPECT_EQ(windows_.nudges(), (Strings{"banner:drift", "banner:drift", "marquee:read"}));
    const json::Value& read = windows_.last_nudge();
    EXPECT_EQ(read.find("read_line")->as_string(),
              "I am working on write the intro. One step at a time.");
    EXPECT_EQ(read.find("read_label")->as_string(), "Read with me");
    EXPECT_EQ(whole(windows_.emitted[windows_.emitted.size() - 2].payload.find("drift_seconds")),
              960u);
    // At 960 + 900 = 1860 another card comes, without the strip this time. drift_count stays 1,
    // because only the first card of a drift is counted.
    pass(1860s);
    EXPECT_EQ(windows_.nudges().back(), "banner:drift");
    EXPECT_EQ(windows_.nudges().size(), 4u);
    EXPECT_EQ(data().focus->drift_count, 1u);
}

TEST_F(Nudges, OnTaskPollEndsTheDriftAndHidesItsCard)
{
    start_session({"Xcode"});
    front("Slack");
    pass(0s);
    pass(60s);
    ASSERT_EQ(windows_.nudges(), Strings{"banner:drift"});
    front("Xcode");
    pass(61s);  // within 2 s of the last poll: not asked
    EXPECT_EQ(windows_.hides(), Strings{});
    // At 62 the poll sees the listed app: the drift card is hidden and that app is recorded as on
    // task.
    pass(62s);
    EXPECT_EQ(windows_.hides(), Strings{"banner:drift"});
    EXPECT_FALSE(memory_.lock()->drift);
    EXPECT_EQ(memory_.lock()->on_task_app, "Xcode");
    // A new drift waits for the grace again.
    front("Slack");
    pass(64s);
    // The new drift began at 64, so its card waits until 64 + 60 = 124.
    pass(122s);
    EXPECT_EQ(windows_.nudges().size(), 1u);
    pass(124s);
    EXPECT_EQ(windows_.nudges().size(), 2u);
}

TEST_F(Nudges, BrowserSitesAndIgnoredAppsAndItself)
{
    start_session({"github.com"});
    // The listed site matches a subdomain host, so the browser counts as on task.
    front("Safari", "com.apple.Safari", "https://docs.github.com/en");
    pass(0s);
    pass(60s);
    EXPECT_EQ(windows_.nudges(), Strings{});
    EXPECT_EQ(memory_.lock()->on_task_app, "Safari");
    // A page that shows nothing ("missing value") gives no host: the app decides.
    front("Safari", "com.apple.Safari", "missing value");
    // The drift starts at 62, and at 122 its card names the browser app because no host was read.
    pass(62s);
    pass(122s);
    EXPECT_EQ(windows_.last_nudge().find("drift_target")->as_string(), "Safari");
    front("Safari", "com.apple.Safari", "https://www.youtube.com/watch");
    pass(124s);
    // The target switches to the new host, but the drift is not restarted.
    EXPECT_EQ(memory_.lock()->drift->target, "youtube.com");
    // The drift keeps its beginning when the target changes.
    EXPECT_EQ(memory_.lock()->drift->since, t0_ + 62s);

    // The Finder and the program itself are neither on task nor a drift.
    for (auto app : {platform::FrontApp{"Finder", "com.apple.finder", 7, {}},
                     platform::FrontApp{"Panel", "com.tamsel.desktop", 8, {}},
                     platform::FrontApp{"tamsel-sim", std::nullopt, 4242, {}}}) {
        memory_.lock()->drift.reset();
        front_.set_front_app(app, std::nullopt);
        // The passes fall at 126 + 2 × pid: 140, 142 and 8610 s, so each poll is past the 2 s
        // spacing. The last app carries the pid given to the context.
        pass(126s + Seconds(2 * app.pid));
        EXPECT_FALSE(memory_.lock()->drift) << app.name;
    }
}

TEST_F(Nudges, LinuxDesktopsOwnWindowsAreNoDrift)
{
    start_session({"Code"});
    const auto drifts = [&] { return data().focus->drift_count; };
    const auto before = drifts();
    // The desktop's shells, desktops, panels, docks, notifications and screen
    // locks, known by their window class or by their process name.
    struct Case {
        const char* name;
        const char* process;
    } cases[] = {
        {"Xfdesktop", "xfdesktop"},        {"Xfce4-panel", "xfce4-panel"},
        {"Wrapper-2.0", "wrapper-2.0"},    {"Xfce4-notifyd", "xfce4-notifyd"},
        {"Gnome-shell", "gnome-shell"},    {"plasmashell", "plasmashell"},
        {"krunner", "krunner"},            {"Nemo-desktop", "nemo-desktop"},
        {"Cinnamon", "cinnamon"},          {"Mate-panel", "mate-panel"},
        {"lxqt-panel", "lxqt-panel"},      {"pcmanfm-qt", "pcmanfm-qt"},
        {"Plank", "plank"},                {"Dunst", "dunst"},
        {"Desktop", "xfdesktop"},          {"Screen Lock", "kscreenlocker_greet"},
        {"Tamsel", "tamsel"},
    };
    // Each case takes 62 s: one pass to see the window, and one 60 s later, when a grace would
    // have run out.
    Seconds at = 0s;
    for (const Case& c : cases) {
        memory_.lock()->drift.reset();
        // There is no bundle, so only the window name and the process name can mark the window as
        // the desktop's own.
        front_.set_front_app(platform::FrontApp{c.name, std::nullopt, 300, c.process}, std::nullopt);
        pass(at);
        pass(at + 60s);
        at += 62s;
        EXPECT_FALSE(memory_.lock()->drift) << c.name;
    }
    // Check-ins come on their own; no drift card did.
    const auto drift_cards = [&] {
        const Strings shown = windows_.nudges();
        return std::count(shown.begin(), shown.end(), "banner:drift");
    };
    EXPECT_EQ(drift_cards(), 0);
    EXPECT_EQ(drifts(), before);
    // An application of the user's is a drift, named as the desktop names it.
    front_.set_front_app(platform::FrontApp{"Firefox ESR", std::nullopt, 300, "firefox-esr"},
                         std::nullopt);
    // The window is seen for a full grace, which gives one card and one counted drift; its target
    // is the window name, not the process name.
    pass(at);
    pass(at + 60s);
    EXPECT_EQ(drift_cards(), 1);
    ASSERT_TRUE(memory_.lock()->drift);
    EXPECT_EQ(memory_.lock()->drift->target, "Firefox ESR");
    EXPECT_EQ(drifts(), before + 1);
}

TEST_F(Nudges, SnoozeSilencesThenTheCardReturnsWithoutGraceOrStrip)
{
    start_session({"Xcode"});
    front("Slack");
    pass(0s);
    pass(60s);
    ASSERT_EQ(windows_.nudges().size(), 1u);
    // Snoozed until 182 s, the pass at 62 plus 120.
    memory_.lock()->snooze_until = t0_ + 62s + 120s;
    pass(62s);
    // At 180 the snooze still holds; at 182 it is over, so the card returns at once without a new
    // grace, and snooze_until is cleared.
    pass(180s);
    EXPECT_EQ(windows_.nudges().size(), 1u);
    pass(182s);
    ASSERT_EQ(windows_.nudges(), (Strings{"banner:drift", "banner:drift"}));
    EXPECT_FALSE(memory_.lock()->snooze_until);
    // The strip has not been shown for this drift: it comes with the next card.
    pass(182s + 900s);
    EXPECT_EQ(windows_.nudges().back(), "marquee:read");
}

TEST_F(Nudges, QuietWhilePresentingSharingOrInACall)
{
    struct Case {
        const char* what;
        platform::sim::QuietFlags flags;
        bool state_presenting;
        bool pause_when_sharing;
        bool quiet;
    };
    // Each signal alone silences both cards, except sharing when pause_when_sharing is off. With
    // nothing set, checkin_min 1 brings the check-in at 60 s together with the drift card.
    const Case cases[] = {
        {"presenting flag", {}, true, true, true},
        {"sharing", {.sharing = true}, false, true, true},
        {"call", {.in_call = true}, false, true, true},
        {"do not disturb", {.dnd = true}, false, true, true},
        {"slide show", {.presenting = true}, false, true, true},
        {"sharing, not paused for it", {.sharing = true}, false, false, false},
        {"nothing", {}, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        windows_.emitted.clear();
        *memory_.lock() = NudgeState{};
        start_session({"Xcode"});
        edit([&](state::Data& d) {
            d.presenting = c.state_presenting;
            d.settings.nudges.pause_when_sharing = c.pause_when_sharing;
            d.settings.nudges.checkin_min = 1;
        });
        presence_.set(c.flags);
        front("Slack");
        pass(0s);
        pass(60s);
        if (c.quiet) {
            EXPECT_EQ(windows_.nudges(), Strings{});
            // The quiet card still counts as shown: it repeats only an interval later.
            EXPECT_TRUE(memory_.lock()->drift->last_shown);
        } else {
            EXPECT_EQ(windows_.nudges(), (Strings{"banner:checkin", "banner:drift"}));
        }
    }
}

TEST_F(Nudges, LearnsTheFirstAppOfATaskWithoutApps)
{
    // The session has no apps, so the first front app seen is learned as the task's app.
    start_session({});
    front("Figma");
    pass(0s);
    EXPECT_FALSE(memory_.lock()->drift);
    state::Data d = data();
    EXPECT_EQ(d.focus->on_task_apps, Strings{"Figma"});
    // The app is also saved under the general task apps, queued as a pending settings change, and
    // announced with a state_changed event.
    EXPECT_EQ(d.settings.task_apps["general"], Strings{"Figma"});
    ASSERT_FALSE(d.pending.empty());
    EXPECT_EQ(d.pending.back().kind, "settings");
    EXPECT_EQ(events_.events().back().event, "state_changed");
    // Learning is over: another app is a drift.
    front("Slack");
    // Learning closed once an app was learned, so 2 s later a different app has already started a
    // drift.
    pass(2s);
    EXPECT_EQ(memory_.lock()->drift->target, "Slack");
}

TEST_F(Nudges, LearningWindowEndsAfter45Seconds)
{
    start_session({});
    // An ignored app at 0 teaches nothing. By 45 s the learning window has closed, so the next app
    // becomes a drift instead of a task app.
    front("Finder", "com.apple.finder");
    pass(0s);
    front("Figma");
    pass(45s);
    EXPECT_EQ(memory_.lock()->drift->target, "Figma");
    EXPECT_TRUE(data().focus->on_task_apps.empty());
}

TEST_F(Nudges, BreakPauseAndSessionEnd)
{
    start_session({"Xcode"});
    front("Slack");
    pass(0s);
    pass(60s);
    ASSERT_EQ(windows_.nudges().size(), 1u);
    // Paused: the drift is forgotten and the check-in clock restarts.
    edit([](state::Data& d) { d.focus->paused_remaining = 600; });
    // The pass at 62 sees paused_remaining set: it drops the drift and sets last_checkin to 62.
    pass(62s);
    EXPECT_FALSE(memory_.lock()->drift);
    EXPECT_EQ(memory_.lock()->last_checkin, t0_ + 62s);
    // The session ends: its drift card goes, a chime would stay.
    edit([](state::Data& d) { d.focus.reset(); });
    // Ending the run hides the drift card and stops following the session.
    pass(64s);
    EXPECT_EQ(windows_.hides(), Strings{"banner:drift"});
    EXPECT_FALSE(memory_.lock()->following);
}

TEST_F(Nudges, NewerNudgeWithinTheHideDelayKeepsTheWindow)
{
    Nudge checkin{.kind = "checkin"};
    display_.show(WINDOW_BANNER, checkin, 8, t0_);
    display_.hide(WINDOW_BANNER);
    // A second show before the pending hide task runs keeps the window up when that task fires.
    display_.show(WINDOW_BANNER, checkin, 8, t0_);
    windows_.run_timers();
    EXPECT_EQ(windows_.hidden, Strings{});
    display_.hide(WINDOW_BANNER);
    display_.hide(WINDOW_BANNER);  // already empty: nothing more
    windows_.run_timers();
    EXPECT_EQ(windows_.hidden, Strings{"banner"});
    // There are two nudge_hide events in all, one for each hide that found a nudge, while the
    // window itself is hidden only once.
    EXPECT_EQ(windows_.hides().size(), 2u);
}

TEST_F(Nudges, ChimeOncePerHourInItsWindow)
{
    struct Case {
        const char* from;
        const char* to;
        unsigned hour;
        const char* text;  // null: no chime
    };
    const Case cases[] = {
        {"08:00", "20:00", 10, "10:00 AM"}, {"08:00", "20:00", 21, nullptr},
        {"22:00", "06:00", 0, "12:00 AM"},  {"22:00", "06:00", 6, "6:00 AM"},
        {"22:00", "06:00", 7, nullptr},     {"08:00", "20:00", 12, "12:00 PM"},
    };
    // Each case moves to a new day, so its hour is always a first chime of that day.
    int day = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour);
        windows_.emitted.clear();
        memory_.lock()->banner.reset();
        size_t sounds = sounds_.played().size();
        edit([&](state::Data& d) { d.settings.chime = {true, c.from, c.to, "Ping"}; });
        local_ = {fmt::format("2026-01-{:02}", ++day), c.hour, 0};
        pass(0s);
        // The same hour again at 1 s, and minute 1 at 2 s, bring no second chime.
        pass(1s);  // the same hour again
        local_.minute = 1;
        pass(2s);
        if (!c.text) {
            EXPECT_EQ(windows_.nudges(), Strings{});
            continue;
        }
        ASSERT_EQ(windows_.nudges(), Strings{"banner:chime"});
        EXPECT_EQ(windows_.last_nudge().find("chime_time")->as_string(), c.text);
        ASSERT_EQ(sounds_.played().size(), sounds + 1);
        EXPECT_EQ(sounds_.played().back(), "Ping");
        EXPECT_EQ(flashes_.back(), 6u);
        // Hidden six seconds after it showed.
        pass(6s);
        EXPECT_EQ(windows_.hides(), Strings{"banner:chime"});
    }
}

TEST_F(Nudges, CardsCountTheirTimeFromWhenTheyShow)
{
    // The checks before a card (the sound server, the windows, the bus) took
    // 1.8 s of the pass: the card shows that much after the pass began.
    const auto checks = std::chrono::milliseconds(1800);
    std::optional<MonoTime> clock;
    // The display reads its time from monotonic_now, which returns whatever clock holds. The clock
    // is set 1.8 s after the pass time to stand for the slow checks.
    context_.monotonic_now = [&] { return *clock; };
    struct Case {
        const char* kind;
        Seconds shown_for;
    } cases[] = {{"chime", 6s}, {"checkin", 8s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        windows_.emitted.clear();
        memory_.lock()->banner.reset();
        memory_.lock()->following = false;
        Seconds at = 0s;
        if (std::string(c.kind) == "chime") {
            edit([](state::Data& d) { d.settings.chime = {true, "00:00", "23:00", "Ping"}; });
            local_ = {"2026-02-01", 10, 0};
        } else {
            edit([](state::Data& d) { d.settings.chime.enabled = false; });
            local_ = {"2026-02-01", 10, 30};
            start_session({"Xcode"}, /*drift=*/false);
            edit([](state::Data& d) { d.settings.nudges.checkin_min = 0; });
            clock = t0_;
            pass(0s);  // the session starts
            at = 60s;
        }
        clock = t0_ + at + checks;
        pass(at);
        ASSERT_EQ(windows_.nudges(), Strings{std::string("banner:") + c.kind});
        local_.minute = 45;
        // At at + shown_for the card has been up only shown_for minus 1.8 s, so it stays; at at +
        // shown_for + 2s its time has run out and it is hidden.
        clock = t0_ + at + c.shown_for;
        pass(at + c.shown_for);
        EXPECT_EQ(windows_.hides(), Strings{}) << "hidden before its time on screen";
        clock = t0_ + at + c.shown_for + 2s;
        pass(at + c.shown_for + 2s);
        EXPECT_EQ(windows_.hides(), Strings{std::string("banner:") + c.kind});
    }
}

TEST_F(Nudges, ChimeSkipsItsHourWhenTheBannerIsBusyOrTheUserPresents)
{
    edit([](state::Data& d) { d.settings.chime = {true, "00:00", "23:00", "NoSuchSound"}; });
    // A drift holds the banner at 9:00, so that hour's chime is skipped, and it does not come back
    // once the banner frees at 1 s.
    memory_.lock()->banner = NudgeSlot{"drift", 1, std::nullopt};
    local_ = {"2026-02-01", 9, 0};
    pass(0s);
    memory_.lock()->banner.reset();
    pass(1s);
    EXPECT_EQ(windows_.nudges(), Strings{});
    EXPECT_TRUE(sounds_.played().empty());
    EXPECT_TRUE(flashes_.empty());

    // During a call, the 10:00 chime is skipped as well.
    presence_.set({.in_call = true});
    local_ = {"2026-02-01", 10, 0};
    pass(2s);
    EXPECT_EQ(windows_.nudges(), Strings{});

    presence_.set({});
    local_ = {"2026-02-01", 11, 0};
    // At 11:00, with nothing in the way, the chime shows.
    pass(3s);
    EXPECT_EQ(windows_.nudges(), Strings{"banner:chime"});
    // A sound the system does not have: Glass.
    EXPECT_EQ(sounds_.played(), Strings{"Glass"});
}

TEST_F(Nudges, NudgesOffSilencesTheSession)
{
    start_session({"Xcode"});
    edit([](state::Data& d) {
        d.settings.nudges.enabled = false;
        d.settings.nudges.checkin_min = 0;
    });
    front("Slack");
    pass(0s);
    pass(120s);
    EXPECT_EQ(windows_.nudges(), Strings{});
    // Nudges off silences every card, yet the session is still followed.
    EXPECT_TRUE(memory_.lock()->following);
}

}  // namespace
}  // namespace tamsel::shell
