// End to end: nudges, shortcuts, permissions and quitting on the built tamsel-sim,
// with the front app, the grants and the keyboard set through the control API.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <thread>

#include "base/json_parse.hpp"
#include "sim_process.hpp"
#include "support/sse_reader.hpp"
#include "support/testing.hpp"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

class NudgesSim : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(root_.path() / "data"); }
    void TearDown() override
    {
        if (sim_) {
            EXPECT_FALSE(sim_->sanitizer_reported()) << sim_->stderr_text();
        }
    }

    // Drift nudges on, with a grace of one second (the stored defaults keep them off).
    void save_drift_settings()
    {
        write_file(root_.path() / "data" / "state.json",
                   R"({"settings": {"nudges": {"enabled": true, "checkin_min": 15,)"
                   R"( "drift_enabled": true, "drift_grace_sec": 1, "read_with_me": true,)"
                   R"( "read_label": "Read with me", "pause_when_sharing": true}}})");
    }
    SimProcess& start()
    {
        sim_ = std::make_unique<SimProcess>(SimProcess::Options{root_.path() / "data", {}, {}});
        EXPECT_TRUE(sim_->connect()) << "stderr: " << sim_->stderr_text();
        return *sim_;
    }
    httplib::Result post(const std::string& path, const std::string& body)
    {
        return sim_->post(path, body);
    }
    json::Value get(const std::string& path)
    {
        auto res = sim_->get(path);
        EXPECT_TRUE(res && res->status == 200) << path;
        if (!res) return {};
        auto parsed = json::parse_json(res->body);
        return parsed ? *parsed : json::Value();
    }
    // The reply of a page command: {"ok": value} or {"err": text}.
    json::Value invoke(const std::string& cmd, const std::string& args = "{}")
    {
        return sim_->invoke(cmd, args);
    }
    void control(const std::string& path, const std::string& body)
    {
        auto res = post(path, body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << path << " " << res->body;
    }
    // The window of this label in /control/windows.
    json::Value window(std::string_view label)
    {
        json::Value windows = get("/control/windows");
        if (windows.is_array())
            for (const auto& w : windows.as_array())
                if (w.find("label")->as_string() == label) return w;
        return {};
    }
    template <typename F>
    bool poll(F&& done, std::chrono::milliseconds deadline = WAIT_DEADLINE)
    {
        auto until = std::chrono::steady_clock::now() + deadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    std::string start_focus_on_new_task()
    {
        json::Value added = invoke("add_task", R"({"title":"Write report","est_minutes":25})");
        std::string id =
            added.find("ok")->find("tasks")->as_array().front().find("id")->as_string();
        invoke("start_focus",
               R"({"task_id":")" + id + R"(","minutes":25,"block_distractions":false})");
        return id;
    }

    TempDir root_;
    std::unique_ptr<SimProcess> sim_;
};

TEST_F(NudgesSim, DriftToAnotherAppShowsTheCardInTheBanner)
{
    save_drift_settings();
    SimProcess& sim = start();
    SseReader banner("127.0.0.1", sim.port(), "/events?token=" + sim.token() + "&window=banner");
    ASSERT_TRUE(banner.wait_connected());

    start_focus_on_new_task();
    // The task lists no apps: the first one in front is learned as on task.
    control("/control/front-app",
            R"({"name":"Xcode","bundle_id":"com.apple.dt.Xcode","pid":500,"browser_url":null})");
    ASSERT_TRUE(poll([&] {
        json::Value reply = invoke("get_state");
        const json::Value* focus = reply.find("ok") ? reply.find("ok")->find("focus") : nullptr;
        const json::Value* apps = focus ? focus->find("on_task_apps") : nullptr;
        return apps && apps->is_array() && !apps->as_array().empty();
    })) << sim.stderr_text();

    control("/control/front-app",
            R"({"name":"Slack","bundle_id":"com.tinyspeck.slackmacgap","pid":501,)"
            R"("browser_url":null})");
    ASSERT_TRUE(banner.wait_for_event("nudge", WAIT_DEADLINE)) << sim.stderr_text();
    json::Value nudge;
    for (const auto& e : banner.events())
        if (e.event == "nudge") nudge = *json::parse_json(e.data);
    EXPECT_EQ(nudge.find("kind")->as_string(), "drift");
    EXPECT_EQ(nudge.find("drift_target")->as_string(), "Slack");
    EXPECT_EQ(nudge.find("task_title")->as_string(), "Write report");
    // Shown centred below the menu bar of the simulated screen, without focus. The page
    // hears of the nudge just before its window shows.
    ASSERT_TRUE(poll([&] { return window("banner").find("visible")->as_bool(); }));
    json::Value shown = window("banner");
    EXPECT_FALSE(shown.find("focused")->as_bool());
    EXPECT_EQ(shown.find("x")->as_int(), 440);
    EXPECT_EQ(shown.find("y")->as_int(), 30);

    // "Back": the card goes and Xcode comes to the front.
    EXPECT_TRUE(invoke("nudge_action", R"({"action":"back"})").find("ok")->is_null());
    ASSERT_TRUE(poll([&] {
        json::Value activated = get("/control/activated");
        return activated.is_array() && !activated.as_array().empty();
    }));
    EXPECT_EQ(get("/control/activated").as_array().front().find("name")->as_string(), "Xcode");
    EXPECT_TRUE(banner.wait_for_event("nudge_hide", WAIT_DEADLINE));
    EXPECT_TRUE(poll([&] { return !window("banner").find("visible")->as_bool(); }));
}

// The banner's page may connect after its nudge was sent (the window shows
// before the page has opened its stream, or the page reconnects): it is handed
// the nudge the banner shows as it connects, and none once that is hidden.
TEST_F(NudgesSim, ABannerPageThatConnectsLateGetsTheNudgeItsWindowShows)
{
    save_drift_settings();
    SimProcess& sim = start();
    start_focus_on_new_task();
    control("/control/front-app",
            R"({"name":"Xcode","bundle_id":"com.apple.dt.Xcode","pid":500,"browser_url":null})");
    ASSERT_TRUE(poll([&] {
        json::Value reply = invoke("get_state");
        const json::Value* focus = reply.find("ok") ? reply.find("ok")->find("focus") : nullptr;
        const json::Value* apps = focus ? focus->find("on_task_apps") : nullptr;
        return apps && apps->is_array() && !apps->as_array().empty();
    })) << sim.stderr_text();
    control("/control/front-app",
            R"({"name":"Slack","bundle_id":"com.tinyspeck.slackmacgap","pid":501,)"
            R"("browser_url":null})");
    // No page listens while the drift card is sent and its window shows.
    ASSERT_TRUE(poll([&] { return window("banner").find("visible")->as_bool(); }))
        << sim.stderr_text();

    SseReader late("127.0.0.1", sim.port(), "/events?token=" + sim.token() + "&window=banner");
    ASSERT_TRUE(late.wait_connected());
    ASSERT_TRUE(late.wait_for_event("nudge", WAIT_DEADLINE)) << sim.stderr_text();
    json::Value nudge;
    for (const auto& e : late.events())
        if (e.event == "nudge") nudge = *json::parse_json(e.data);
    EXPECT_EQ(nudge.find("kind")->as_string(), "drift");
    EXPECT_EQ(nudge.find("drift_target")->as_string(), "Slack");

    // Dismissed: the card is hidden, and a page that connects now is handed
    // nothing before the engine's next tick, which every page gets.
    EXPECT_TRUE(invoke("nudge_action", R"({"action":"dismiss"})").find("ok")->is_null());
    ASSERT_TRUE(late.wait_for_event("nudge_hide", WAIT_DEADLINE));
    SseReader after("127.0.0.1", sim.port(), "/events?token=" + sim.token() + "&window=banner");
    ASSERT_TRUE(after.wait_connected());
    ASSERT_TRUE(after.wait_for_event("tick", WAIT_DEADLINE));
    for (const auto& e : after.events()) EXPECT_NE(e.event, "nudge") << e.data;
}

TEST_F(NudgesSim, ShortcutsPermissionsAndQuit)
{
    SimProcess& sim = start();
    // Setup registers the shortcuts on the main loop after the first line; until
    // then a key press answers 409. A key outside the table does nothing.
    ASSERT_TRUE(poll([&] {
        auto res = post("/control/shortcut", R"({"keys":"Command+Option+Z"})");
        return res && res->status == 200;
    }));
    // The panel shortcut opens the panel; the same again hides it.
    control("/control/shortcut", R"({"keys":"Command+Option+N"})");
    EXPECT_TRUE(poll([&] { return window("panel").find("visible")->as_bool(); }));
    control("/control/shortcut", R"({"keys":"Command+Option+N"})");
    EXPECT_TRUE(poll([&] { return !window("panel").find("visible")->as_bool(); }));
    auto bad = post("/control/shortcut", R"({"keys":"Command+Banana"})");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);

    // The focus shortcut starts the next task.
    invoke("add_task", R"({"title":"Write report","est_minutes":25})");
    control("/control/shortcut", R"({"keys":"Command+Option+F"})");
    EXPECT_TRUE(poll([&] { return invoke("get_state").find("ok")->find("focus")->is_object(); }));

    control("/control/grants", R"({"automation":"granted","rule":false})");
    EXPECT_EQ(*invoke("check_permissions").find("ok"),
              *json::parse_json(R"({"hosts":false,"notifications":true,"automation":true})"));
    EXPECT_EQ(*invoke("request_permission", R"({"which":"hosts"})").find("ok"),
              *json::parse_json(R"({"hosts":true,"notifications":true,"automation":true})"));
    EXPECT_EQ(invoke("request_permission", R"({"which":"camera"})").find("err")->as_string(),
              "invalid: unknown permission camera");

    // Refused while a block runs; the process goes on.
    invoke("start_quick_block", R"({"minutes":30})");
    EXPECT_EQ(invoke("quit_app").find("err")->as_string(),
              "block_running: Tamsel can't quit while a block is running.");
    EXPECT_FALSE(sim.wait_exit(300ms));
}

TEST_F(NudgesSim, QuitWithoutABlockEndsWithStatusZero)
{
    SimProcess& sim = start();
    post("/invoke", R"({"cmd":"quit_app","args":{}})");
    auto status = sim.wait_exit(WAIT_DEADLINE);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace tamsel::testing
