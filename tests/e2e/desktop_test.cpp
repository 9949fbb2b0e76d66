// End to end: the simulated desktop of the built tamsel-sim through its control
// API: the tray, the panel's placement and focus rules, the windows, quitting.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <thread>

#include "base/json_parse.hpp"
#include "sim_process.hpp"
#include "support/testing.hpp"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Fixture that starts one tamsel-sim per test in a fresh temporary directory and waits for its
// setup to finish before each test body runs.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_ = std::make_unique<SimProcess>(SimProcess::Options{root_.path() / "data", {}, {}});
        // A fatal failure here ends SetUp, so the test body is skipped. The wait loop that follows
        // has no assertion, so a setup that never finishes only surfaces later, in the test's own
        // checks.
        ASSERT_TRUE(sim_->connect()) << "stderr: " << sim_->stderr_text();
        // Setup runs once the address is out; the tray is its first step and
        // launch at login its last, so the desktop is whole once that is on.
        const auto until = Clock::now() + WAIT_DEADLINE;
        while (Clock::now() < until && !setup_done()) std::this_thread::sleep_for(5ms);
    }
    void TearDown() override
    {
        if (sim_) {
            // The child's standard error is scanned for sanitizer reports, because its exit status
            // never shows one.
            EXPECT_FALSE(sim_->sanitizer_reported()) << sim_->stderr_text();
        }
    }

    httplib::Result control_get(const std::string& path) { return sim_->get(path); }
    httplib::Result control_post(const std::string& path, const std::string& body)
    {
        return sim_->post(path, body);
    }
    // On a failed request or an unparsable body, records a nonfatal failure and returns a null
    // value, so the caller keeps running and fails on its own checks.
    json::Value json_of(const httplib::Result& res)
    {
        EXPECT_TRUE(res);
        if (!res) return json::Value();
        auto parsed = json::parse_json(res->body);
        EXPECT_TRUE(parsed) << res->body;
        return parsed ? *parsed : json::Value();
    }
    json::Value panel()
    {
        // Scans every window the control API lists and returns the first one labelled "panel"; if
        // none exists, records a failure and returns null.
        json::Value list = json_of(control_get("/control/windows"));
        for (const auto& w : list.as_array())
            if (w.find("label")->as_string() == "panel") return w;
        ADD_FAILURE() << "no panel window";
        return json::Value();
    }
    bool panel_visible() { return panel().find("visible")->as_bool(); }
    // Records no expectations, unlike json_of, so the polling in SetUp adds no failures while the
    // program is still starting.
    bool setup_done()
    {
        auto res = control_get("/control/autostart");
        if (!res || res->status != 200) return false;
        auto parsed = json::parse_json(res->body);
        if (!parsed) return false;
        const json::Value* enabled = parsed->find("enabled");
        return enabled && enabled->is_bool() && enabled->as_bool();
    }

    TempDir root_;
    std::unique_ptr<SimProcess> sim_;
};

TEST_F(Desktop, TrayClickShowsThePanelAndAFocusLossHidesIt)
{
    json::Value tray = json_of(control_get("/control/tray"));
    EXPECT_EQ(tray.find("tooltip")->as_string(), "Tamsel");
    ASSERT_EQ(tray.find("menu")->as_array().size(), 3u);
    EXPECT_TRUE(tray.find("menu")->as_array()[1].find("id")->is_null());
    EXPECT_FALSE(tray.find("flashing")->as_bool());
    EXPECT_TRUE(json_of(control_get("/control/autostart")).find("enabled")->as_bool());

    // The mouse at x 100: the panel's left edge clamps to 6 points inside the screen.
    auto clicked = control_post("/control/tray/click", R"({"x":100,"y":10})");
    ASSERT_TRUE(clicked);
    ASSERT_EQ(clicked->status, 200) << clicked->body;
    // Taken once the click's reply is in, so the 300 ms below is counted from the moment the test
    // saw the panel shown.
    const auto shown = Clock::now();
    json::Value p = panel();
    EXPECT_TRUE(p.find("visible")->as_bool());
    EXPECT_TRUE(p.find("focused")->as_bool());
    EXPECT_EQ(p.find("x")->as_int(), 6);
    EXPECT_EQ(p.find("y")->as_int(), 25);
    EXPECT_EQ(p.find("width")->as_int(), 640);
    EXPECT_EQ(p.find("height")->as_int(), 460);

    // A focus loss 300 ms after the panel was shown hides it.
    std::this_thread::sleep_until(shown + 300ms);
    const auto hide_sent = Clock::now();
    auto lost = control_post("/control/window-event", R"({"label":"panel","event":"focus_lost"})");
    ASSERT_TRUE(lost);
    ASSERT_EQ(lost->status, 200) << lost->body;
    EXPECT_FALSE(panel_visible());

    // A click 100 ms after the hide is the click that took the focus: no reopening.
    std::this_thread::sleep_until(hide_sent + 100ms);
    // With an empty body the click carries no mouse position, so only the timing since the hide
    // matters.
    ASSERT_TRUE(control_post("/control/tray/click", "{}"));
    const auto clicked_back = Clock::now();
    // The check holds only for a click soon after the hide. Normally the gap is about 100 ms, from
    // the sleep; a gap of 300 ms or more makes the result meaningless, so the test is skipped
    // instead of failing.
    if (clicked_back - hide_sent >= 300ms)
        GTEST_SKIP() << "the machine took 300 ms between the two requests";
    EXPECT_FALSE(panel_visible());
}

TEST_F(Desktop, ControlRoutesCheckTheirInput)
{
    struct Case {
        const char* path;
        const char* body;
        int status;
    };
    // The status codes separate the kinds of error: 400 for a malformed or mistyped field or a
    // non-JSON body, and 404 for an unknown window label or an unknown route.
    const Case cases[] = {
        {"/control/window-event", R"({"label":"panel","event":"wobble"})", 400},
        {"/control/window-event", R"({"label":"nowhere","event":"focus_lost"})", 404},
        {"/control/window-event", R"({"event":"focus_lost"})", 400},
        {"/control/tray/menu", R"({"id":5})", 400},
        {"/control/tray/click", R"({"x":"left"})", 400},
        {"/control/tray/click", "not json", 400},
        {"/control/nothing", "{}", 404},
    };
    for (const auto& c : cases) {
        auto res = control_post(c.path, c.body);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path << " " << c.body;
    }
    // A bare client sends no token, so the route must answer 401 before it looks at the body.
    httplib::Client client("127.0.0.1", sim_->port());
    auto no_token = client.Post("/control/tray/click", "{}", "application/json");
    ASSERT_TRUE(no_token);
    EXPECT_EQ(no_token->status, 401);
    // A valid token with a foreign Host header is still refused with 403, so the token alone does
    // not open the API.
    auto foreign = client.Get("/control/windows",
                              httplib::Headers{{"Host", "tamsel.evil.test"},
                                               {"Authorization", "Bearer " + sim_->token()}});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
}

TEST_F(Desktop, PagesAndFrameworkCommandsOfTheWindows)
{
    // The desktop page is fetched without a token and must name the tray-click route. A path not
    // served, such as /index.html, answers 404.
    httplib::Client client("127.0.0.1", sim_->port());
    auto desktop = client.Get("/");
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->status, 200);
    EXPECT_NE(desktop->body.find("/control/tray/click"), std::string::npos);
    EXPECT_EQ(client.Get("/index.html")->status, 404);

    // Assumes a reply always arrives and returns its raw body, so the checks below compare exact
    // JSON text.
    auto call = [&](const std::string& body) {
        return client.Post("/invoke", sim_->bearer(), body, "application/json")->body;
    };
    EXPECT_EQ(call(R"({"cmd":"plugin:window|set_size","window":"panel",)"
                   R"("args":{"label":"panel","value":{"Logical":{"width":640,"height":300}}}})"),
              R"({"ok":null})");
    // The logical height of 300 set by the command shows up directly in the control API's window
    // geometry.
    EXPECT_EQ(panel().find("height")->as_int(), 300);
    EXPECT_EQ(
        call(R"({"cmd":"plugin:window|is_visible","window":"panel","args":{"label":"panel"}})"),
        R"({"ok":false})");
    // A command refused by the ACL still comes back as an err body, not as an HTTP error status.
    EXPECT_EQ(call(R"({"cmd":"plugin:global-shortcut|register","window":"panel","args":{}})"),
              R"({"err":"Command plugin:global-shortcut|register not allowed by ACL"})");
}

TEST_F(Desktop, QuitFromTheTrayEndsTheProcessWithZero)
{
    auto quit = control_post("/control/tray/menu", R"({"id":"quit"})");
    // The process may end before its answer is out: then the exit below tells.
    if (quit) {
        EXPECT_EQ(quit->status, 200) << quit->body;
    }
    // Returns nothing if the process is still running at the deadline; otherwise it returns the
    // raw waitpid status, which is decoded below.
    auto status = sim_->wait_exit(WAIT_DEADLINE);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

}  // namespace
}  // namespace tamsel::testing
