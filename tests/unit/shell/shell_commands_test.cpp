// The window and nudge commands of the pages.

#include "shell/shell_commands.hpp"

#include "base/json_parse.hpp"
#include "shell/nudges.hpp"
#include "state/lock_ops.hpp"
#include "unit/shell/fake_panel.hpp"
#include "unit/shell/nudge_fixture.hpp"

namespace tamsel::shell {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// Adds a fake panel to the nudge fixture, along with recorders for opened URLs and exit statuses.
// now_ is the time the commands read, and it is set by hand separately from pass().
class ShellCommands : public testing::NudgesFixture {
protected:
    testing::FakePanel panel_;
    std::vector<int> exits_;
    Strings opened_;
    MonoTime now_ = t0_;
    // The context's callbacks record URL opens and exits instead of acting on them. The
    // front-bringing dispatcher runs each task inline, so its effects are already visible when
    // call returns.
    ShellCommandContext shell_{commands_, panel_, display_, front_,
                               [this](std::string_view url) -> Result<void> {
                                   opened_.emplace_back(url);
                                   return {};
                               },
                               [this](int status) { exits_.push_back(status); },
                               [this] { return now_; },
                               // Bringing to the front runs at once here.
                               [](std::function<void()> task) { task(); }};

    // The args must parse as JSON; the command then runs against the shared context and its reply
    // is returned as is.
    commands::Reply call(ShellCommandFn command, std::string_view args)
    {
        return command(shell_, TAMSEL_MUST(json::parse_json(args)));
    }
    // A drift from Xcode to `to`, its first card shown.
    void drift_to(const char* to, const char* bundle = "com.example.app",
                  std::optional<std::string> url = std::nullopt)
    {
        // The session lists two on-task entries and the on-task app comes to the front at 0s. The
        // target app takes over from 2s, and by the poll at 62s the banner shows exactly one drift
        // card.
        start_session({"Xcode", "github.com"});
        front("Xcode");
        pass(0s);
        front(to, bundle, std::move(url));
        pass(2s);
        pass(62s);
        ASSERT_EQ(windows_.nudges(), Strings{"banner:drift"});
    }
};

TEST_F(ShellCommands, ShowHideAndFinishOnboarding)
{
    // An absent, null or empty route only places the panel and adds no navigate call.
    for (const char* args : {"{}", R"({"route": null})", R"({"route": ""})"}) {
        panel_.clear();
        EXPECT_EQ(call(show_panel, args), "null");
        EXPECT_EQ(panel_.calls(), Strings{"place"}) << args;
    }
    panel_.clear();
    EXPECT_EQ(call(show_panel, R"({"route": "settings"})"), "null");
    EXPECT_EQ(call(hide_panel, "{}"), "null");
    EXPECT_EQ(call(finish_onboarding_window, "{}"), "null");
    // finish_onboarding_window closes the onboarding window, sends the panel back to today and
    // then hides it only if it lacks focus.
    EXPECT_EQ(panel_.calls(), (Strings{"navigate settings", "hide", "close onboarding",
                                       "navigate today", "hide unless focused"}));
    // A route of the wrong JSON type is refused with an error that names both the key and the
    // command.
    auto bad = call(show_panel, R"({"route": 5})");
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().text().starts_with("invalid args `route` for command `show_panel`"));
}

TEST_F(ShellCommands, BackBringsTheOnTaskAppToTheFront)
{
    // The drift target is a browser page with a URL, yet back ignores that URL and activates the
    // on-task app, clearing the drift and hiding its banner.
    drift_to("Google Chrome", "com.google.Chrome", "https://reddit.com/r/x");
    EXPECT_EQ(call(nudge_action, R"({"action": "back"})"), "null");
    EXPECT_FALSE(memory_.lock()->drift);
    EXPECT_EQ(windows_.hides(), Strings{"banner:drift"});
    ASSERT_EQ(front_.activated().size(), 1u);
    EXPECT_EQ(front_.activated()[0].name, "Xcode");
    EXPECT_EQ(front_.frontmost_app(0ms)->name, "Xcode");
}

TEST_F(ShellCommands, BackWithoutOnTaskAppOpensTheTasksFirstEntry)
{
    // With no on-task app in front, back opens the task's first entry, a bare domain, as an https
    // URL and activates no app.
    start_session({"docs.rs", "Xcode"});
    EXPECT_EQ(call(nudge_action, R"({"action": "back"})"), "null");
    EXPECT_EQ(opened_, Strings{"https://docs.rs"});
    EXPECT_TRUE(front_.activated().empty());

    // Without a session or an app there is nothing to bring back.
    edit([](state::Data& d) { d.focus.reset(); });
    // With the focus session gone there is nothing to open, and the reply is still null rather
    // than an error.
    EXPECT_EQ(call(nudge_action, R"({"action": "back"})"), "null");
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(ShellCommands, ForTaskAddsTheDriftTargetToTheTask)
{
    drift_to("Figma");
    EXPECT_EQ(call(nudge_action, R"({"action": "for_task"})"), "null");
    state::Data d = data();
    // for_task appends the target to the session's on-task list and also saves it under the
    // general task-app setting.
    EXPECT_EQ(d.focus->on_task_apps, (Strings{"Xcode", "github.com", "Figma"}));
    EXPECT_EQ(d.settings.task_apps["general"], Strings{"Figma"});
    EXPECT_FALSE(memory_.lock()->drift);
    // The next poll finds the user on task.
    pass(64s);
    EXPECT_FALSE(memory_.lock()->drift);
}

TEST_F(ShellCommands, ForTaskThatCannotBeSavedIsRefusedAndKeepsTheDrift)
{
    drift_to("Figma");
    const state::Data before = data();
    // The save cannot create state.tmp while a directory stands at that name.
    std::filesystem::create_directory(dir_.path() / "state.tmp");
    auto reply = call(nudge_action, R"({"action": "for_task"})");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code, "invalid");
    EXPECT_TRUE(reply.error().message.starts_with("Couldn't save your change ("))
        << reply.error().message;
    // The failed save leaves the saved data exactly as it was before the command.
    EXPECT_EQ(data(), before);
    // Nothing was taken for the task: the card stays for another try.
    EXPECT_TRUE(memory_.lock()->drift);
    EXPECT_TRUE(windows_.hides().empty());
}

TEST_F(ShellCommands, ForTaskWithoutDriftOnlyHides)
{
    start_session({"Xcode"});
    // Both windows show with no drift in memory, so for_task has nothing to add and only hides the
    // two of them.
    display_.show(WINDOW_BANNER, Nudge{.kind = "checkin"}, 8, t0_);
    display_.show(WINDOW_MARQUEE, Nudge{.kind = "read"}, 12, t0_);
    state::Data before = data();
    EXPECT_EQ(call(nudge_action, R"({"action": "for_task"})"), "null");
    EXPECT_EQ(windows_.hides(), (Strings{"banner:checkin", "marquee:read"}));
    EXPECT_EQ(data().focus->on_task_apps, before.focus->on_task_apps);
}

TEST_F(ShellCommands, SnoozeKeepsTheDriftQuietForTwoMinutes)
{
    drift_to("Slack");
    // Snooze counts from now_ and not from the last poll: 64s plus 120s gives the 184s end.
    now_ = t0_ + 64s;
    EXPECT_EQ(call(nudge_action, R"({"action": "snooze"})"), "null");
    EXPECT_EQ(memory_.lock()->snooze_until, t0_ + 184s);
    EXPECT_TRUE(memory_.lock()->drift);
    // The polls at 66s and 182s fall inside the snooze and add no card; the poll at exactly 184s
    // shows the second one.
    pass(66s);
    pass(182s);
    EXPECT_EQ(windows_.nudges().size(), 1u);
    pass(184s);
    EXPECT_EQ(windows_.nudges().size(), 2u);
}

TEST_F(ShellCommands, KeepGoingAndDismissHideTheBannerOnly)
{
    for (const char* action : {"keep_going", "dismiss"}) {
        // Either action hides the banner alone, and the marquee stays in memory.
        windows_.emitted.clear();
        display_.show(WINDOW_BANNER, Nudge{.kind = "checkin"}, 8, t0_);
        display_.show(WINDOW_MARQUEE, Nudge{.kind = "read"}, 12, t0_);
        EXPECT_EQ(call(nudge_action, std::string(R"({"action": ")") + action + "\"}"), "null");
        EXPECT_EQ(windows_.hides(), Strings{"banner:checkin"}) << action;
        EXPECT_TRUE(memory_.lock()->marquee);
    }
}

TEST_F(ShellCommands, SwitchTaskEndsTheSessionWithoutRecap)
{
    drift_to("Slack");
    EXPECT_EQ(call(nudge_action, R"({"action": "switch_task"})"), "null");
    state::Data d = data();
    // switch_task clears the focus without setting last_session, so no recap appears, yet the
    // ended session still goes into focus_history.
    EXPECT_FALSE(d.focus);
    EXPECT_FALSE(d.last_session);
    ASSERT_FALSE(d.focus_history.empty());
    EXPECT_EQ(panel_.calls(), Strings{"navigate today"});
    EXPECT_EQ(windows_.hides(), Strings{"banner:drift"});
}

TEST_F(ShellCommands, UnknownActionChangesNothing)
{
    drift_to("Slack");
    // Action names are case-sensitive, so "Back" is unknown; the drift and the windows stay as
    // they were.
    auto reply = call(nudge_action, R"({"action": "Back"})");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(), "invalid: unknown nudge action Back");
    EXPECT_TRUE(memory_.lock()->drift);
    EXPECT_TRUE(windows_.hides().empty());
}

TEST_F(ShellCommands, QuitIsRefusedWhileABlockRuns)
{
    edit([](state::Data& d) {
        // A quick block that is running makes quit fail without calling exit; once the locks are
        // cleared, quit exits with status 0.
        ASSERT_TRUE(state::start_quick_block_at(d, state::clock_now(), 30));
    });
    auto refused = call(quit_app, "{}");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "block_running: Tamsel can't quit while a block is running.");
    EXPECT_TRUE(exits_.empty());

    edit([](state::Data& d) { d.locks.clear(); });
    EXPECT_EQ(call(quit_app, "{}"), "null");
    EXPECT_EQ(exits_, std::vector<int>{0});
}

TEST_F(ShellCommands, DevTriggerNudgeNeverSucceeds)
{
    // The debug-only error comes back even for valid args, while missing args give the args error
    // instead, so args are checked before the build check.
    auto reply = call(dev_trigger_nudge, R"({"kind": "drift"})");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(), "invalid: dev commands are only available in debug builds");
    reply = call(dev_trigger_nudge, "{}");
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().text(),
              "invalid args `kind` for command `dev_trigger_nudge`: command dev_trigger_nudge "
              "missing required key kind");
}

}  // namespace
}  // namespace tamsel::shell
