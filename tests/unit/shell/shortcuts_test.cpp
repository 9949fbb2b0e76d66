// The global shortcuts and the link handler.

#include "shell/shortcuts.hpp"

#include "base/try.hpp"
#include "platform/sim/recording_shell.hpp"
#include "platform/sim/sim_desktop_input.hpp"
#include "shell/links.hpp"
#include "state/focus.hpp"
#include "support/testing.hpp"
#include "unit/engine/captured_log.hpp"
#include "unit/shell/fake_panel.hpp"

namespace tamsel::shell {
namespace {

using platform::KeyState;
using platform::Shortcut;
using Strings = std::vector<std::string>;

// Builds a task in the default list with a fixed creation timestamp; status defaults to open and
// length to 25 minutes.
state::Task task(std::string id, std::string title, int64_t sort_order, std::string status = "open",
                 uint32_t minutes = 25)
{
    return state::Task{id,
                       std::string(state::DEFAULT_LIST_ID),
                       title,
                       minutes,
                       std::nullopt,
                       std::nullopt,
                       status,
                       sort_order,
                       "2026-01-01T00:00:00.000Z"};
}

// Uses a real command context over state in a temporary directory, with a fake panel; log capture
// restarts in SetUp, so each test sees only its own warnings.
class Shortcuts : public ::testing::Test {
protected:
    tamsel::testing::TempDir dir_;
    state::AppState app_{dir_.path(), state::default_data(), false};
    platform::sim::RecordingEvents events_;
    platform::sim::RecordingNotifier notifier_;
    sync::ApiClient api_{"http://127.0.0.1:1"};  // nothing here calls the server
    commands::CommandContext commands_{app_, events_, notifier_, api_};
    testing::FakePanel panel_;
    ShortcutContext context_{commands_, panel_};

    void SetUp() override { tamsel::testing::start_log_capture(); }
    // Parses a key combination in the simulator's syntax and delivers it as a press.
    void press(std::string_view keys)
    {
        Shortcut shortcut = TAMSEL_MUST(platform::sim::parse_keys(keys));
        on_shortcut(context_, shortcut, KeyState::Pressed);
    }
    template <typename F>
    void edit(F&& change)
    {
        auto data = app_.lock_data();
        change(*data);
    }
};

TEST_F(Shortcuts, OpenMenuTogglesThePanel)
{
    // Each handled shortcut first emits its action to the panel page and then acts; open places
    // the hidden panel.
    press("Command+Option+N");
    EXPECT_EQ(panel_.calls(), (Strings{R"(emit panel shortcut {"action":"open"})", "place"}));
    panel_.clear();
    panel_.visible = true;
    // While the panel is visible, the same shortcut only hides it and emits nothing.
    press("Command+Option+N");
    EXPECT_EQ(panel_.calls(), Strings{"hide"});
}

TEST_F(Shortcuts, AddTaskOpensTodayWhetherOrNotThePanelShows)
{
    // Add task emits its action and navigates to today whether or not the panel is visible; it
    // never toggles the panel.
    for (bool visible : {false, true}) {
        panel_.clear();
        panel_.visible = visible;
        press("Command+Option+T");
        EXPECT_EQ(panel_.calls(),
                  (Strings{R"(emit panel shortcut {"action":"add_task"})", "navigate today"}));
    }
}

TEST_F(Shortcuts, OtherModifiersOtherKeysAndReleasesAreIgnored)
{
    // Extra or missing modifiers and other keys match no shortcut, and a release of a real
    // shortcut is ignored as well; none of them touch the panel or start focus.
    for (const char* keys : {"Command+Option+Shift+N", "Command+N", "Option+N", "Control+Option+N",
                             "Command+Option+X", "Command+Control+F"})
        press(keys);
    Shortcut open = TAMSEL_MUST(platform::sim::parse_keys("Command+Option+N"));
    on_shortcut(context_, open, KeyState::Released);
    EXPECT_EQ(panel_.calls(), Strings{});
    EXPECT_FALSE(app_.lock_data()->focus);
}

TEST_F(Shortcuts, ToggleFocusStartsTheNextTaskThenEndsIt)
{
    edit([](state::Data& d) {
        // The open tasks are a, c, d and e; b is done. Sort orders 2, 2, 3 and 2 leave a, c and e.
        // "Write" sorts before "Zebra", which leaves c and e, and c comes first, so focus starts
        // on c with its 25 minutes.
        d.tasks = {task("a", "Zebra", 2), task("b", "Beta", 1, "done"), task("c", "Write", 2),
                   task("d", "Alpha", 3), task("e", "Write", 2, "open", 50)};
    });
    press("Command+Option+F");
    EXPECT_EQ(panel_.calls(),
              (Strings{R"(emit panel shortcut {"action":"focus"})", "navigate active"}));
    auto focus = app_.lock_data()->focus;
    ASSERT_TRUE(focus);
    // Smallest sort order among the open tasks, then the smaller title, then the first.
    EXPECT_EQ(focus->task_id, "c");
    EXPECT_EQ(focus->total_sec, 25 * 60);
    EXPECT_FALSE(focus->lock_id);
    EXPECT_EQ(events_.events().back().event, "state_changed");

    panel_.clear();
    // A second press ends the running session, and it is recorded with the outcome notdone.
    press("Command+Option+F");
    EXPECT_FALSE(app_.lock_data()->focus);
    EXPECT_EQ(app_.lock_data()->last_session->outcome, "notdone");
    EXPECT_EQ(panel_.calls().back(), "navigate active");
}

TEST_F(Shortcuts, ToggleFocusWithoutAnOpenTaskLogsAndShowsToday)
{
    // The only task is done, so starting focus fails; the failure is logged as a warning and the
    // panel shows today instead of active.
    edit([](state::Data& d) { d.tasks = {task("b", "Beta", 1, "done")}; });
    press("Command+Option+F");
    EXPECT_FALSE(app_.lock_data()->focus);
    EXPECT_EQ(panel_.calls(),
              (Strings{R"(emit panel shortcut {"action":"focus"})", "navigate today"}));
    EXPECT_EQ(tamsel::testing::captured_log(),
              Strings{"[WARN] couldn't start focus from the shortcut: invalid: Add a task first."});
}

// A GlobalShortcuts double that records every registration attempt, can be told to fail at start,
// and refuses the F key.
class FailingShortcuts final : public platform::GlobalShortcuts {
public:
    bool start_fails = false;
    std::vector<std::string> registered;
    Result<void> start(Handler) override
    {
        if (start_fails) return fail("unsupported", "no hot keys here");
        return {};
    }
    Result<void> register_shortcut(const Shortcut& s) override
    {
        registered.push_back(s.key);
        if (s.key == "KeyF") return fail("taken", "already registered");
        return {};
    }
};

TEST(ShortcutRegistration, LogsFailuresAndGoesOn)
{
    tamsel::testing::start_log_capture();
    FailingShortcuts shortcuts;
    register_shortcuts(shortcuts, [](const Shortcut&, KeyState) {});
    // All three keys are attempted in the order N, F, T even though F fails, and only F's failure
    // is logged.
    EXPECT_EQ(shortcuts.registered, (Strings{"KeyN", "KeyF", "KeyT"}));
    EXPECT_EQ(tamsel::testing::captured_log(),
              Strings{"[WARN] couldn't register the ToggleFocus shortcut: already registered"});

    tamsel::testing::start_log_capture();
    FailingShortcuts none;
    none.start_fails = true;
    // When start fails, no key is registered and a single warning is logged.
    register_shortcuts(none, [](const Shortcut&, KeyState) {});
    EXPECT_TRUE(none.registered.empty());
    EXPECT_EQ(tamsel::testing::captured_log(),
              Strings{"[WARN] global shortcuts unavailable: no hot keys here"});
}

TEST(DeepLink, OpenLinksSyncThenShowTheBalance)
{
    testing::FakePanel panel;
    int syncs = 0;
    bool sync_ok = false;
    // Tasks are queued rather than run, so the test decides when a link's work happens.
    std::vector<std::function<void()>> tasks;
    LinkContext context{panel,
                        [&]() -> Result<void> {
                            ++syncs;
                            if (sync_ok) return {};
                            return fail("offline", "Can't reach Tamsel.");
                        },
                        [&](std::function<void()> task) { tasks.push_back(std::move(task)); }};

    // Links with another path or scheme, text that is not JSON, a JSON object and an empty array
    // each schedule nothing.
    for (const char* ignored : {R"(["tamsel://settings"])", R"(["https://tamsel.app/open"])",
                                "not json", R"({"url": "tamsel://open"})", "[]"})
        on_deep_link(context, ignored);
    EXPECT_TRUE(tasks.empty());

    // The payload is a JSON array of URLs; the one matching link among others schedules exactly
    // one task, and nothing happens until that task runs.
    on_deep_link(context, R"(["https://x.example", "tamsel://open?session=cs_1"])");
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(panel.calls(), Strings{});  // nothing until the task runs
    tasks[0]();
    EXPECT_EQ(syncs, 1);
    // The balance screen shows even after a failed sync.
    EXPECT_EQ(panel.calls(), Strings{"navigate balance"});
}

}  // namespace
}  // namespace tamsel::shell
