#include "platform/gtk/gtk_windows.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "platform/gtk/gtk_main_loop.hpp"
#include "shell/window_table.hpp"
#include "support/testing.hpp"
#include "support/x11_probe.hpp"

namespace tamsel::platform::gtk {
namespace {

using namespace std::chrono_literals;

// A page that reports everything it sees as calls of its own: the reply and the
// error of two calls, and each event the program hands it. Its script is a
// module, which runs only when the scheme answers with a script type.
constexpr std::string_view PROBE_HTML = R"(<!doctype html>
<html><head><script type="module" src="/probe.js"></script></head>
<body style="margin:0;background:#fff"></body></html>)";
constexpr std::string_view PROBE_JS = R"(
const t = window.webkit.messageHandlers.tamsel;
window.__tamselEvent = (e, p) => t.postMessage({ cmd: "event", args: { e, p } });
t.postMessage({ cmd: "hello", args: { n: 1 } }).then((r) => t.postMessage({ cmd: "got", args: { r } }));
t.postMessage({ cmd: "fail" }).catch((e) => t.postMessage({ cmd: "err", args: { text: String(e && e.message || e) } }));
t.postMessage({ cmd: "drop" }).catch((e) => t.postMessage({ cmd: "err", args: { text: String(e && e.message || e) } }));
t.postMessage({ cmd: "ready", args: { secure: window.isSecureContext } });
)";

std::string brotli(std::string_view text)
{
    std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
    size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                          text.size(), reinterpret_cast<const uint8_t*>(text.data()), &size,
                          reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

// The main loop, counting what is posted to it.
class CountingMain final : public MainThread {
public:
    explicit CountingMain(MainThread& inner) : inner_(inner) {}
    bool is_main_thread() const override { return inner_.is_main_thread(); }
    void post(std::function<void()> task) override
    {
        ++posts_;
        inner_.post(std::move(task));
    }
    int posts() const { return posts_.load(); }

private:
    MainThread& inner_;
    std::atomic<int> posts_{0};
};

class GtkWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        html_ = brotli(PROBE_HTML);
        js_ = brotli(PROBE_JS);
        // Sorted by path, as the build writes the tables.
        assets_ = {EmbeddedAsset{"/probe.html", html_, PROBE_HTML.size()},
                   EmbeddedAsset{"/probe.js", js_, PROBE_JS.size()}};
        loop_ = make_gtk_main_loop();
        main_ = std::make_unique<CountingMain>(*loop_);
        windows_ = make_gtk_windows(*main_, GtkWindowsOptions{assets_, false});
    }

    // Runs the main context until `done` or the deadline.
    bool pump_until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + tamsel::testing::WAIT_DEADLINE;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    static WindowOptions probe_window(const std::string& label)
    {
        WindowOptions options = shell::banner_window_spec();
        options.label = label;
        options.page = "probe.html";
        options.title = "probe " + label;
        return options;
    }

    std::string html_;
    std::string js_;
    std::vector<EmbeddedAsset> assets_;
    std::unique_ptr<GtkMainLoop> loop_;
    // The windows' main thread; it outlives them, as the program's loop does.
    std::unique_ptr<CountingMain> main_;
    std::unique_ptr<GtkWindows> windows_;
};

struct Seen {
    std::string window;
    std::string cmd;
    json::Value args;
};

TEST_F(GtkWindowsTest, PageCallsCarryTheWindowAndSettleWithTheAnswerOrTheError)
{
    std::vector<Seen> seen;
    windows_->set_page_handler([&](PageRequest request, PageAnswerFn answer) {
        seen.push_back(Seen{request.window, request.cmd, request.args});
        if (request.cmd == "hello") {
            // Answered later, from another thread, as the runtime's tasks do.
            std::thread([answer] {
                answer(PageAnswer{true, R"({"n":2,"list":[null,"x"]})"});
            }).detach();
        } else if (request.cmd == "fail") {
            answer(PageAnswer{false, "invalid: nope"});
        } else if (request.cmd != "drop") {
            answer(PageAnswer{true, "null"});
        }
    });
    ASSERT_TRUE(windows_->create(probe_window("banner")));
    auto count = [&](std::string_view cmd) {
        return std::count_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.cmd == cmd; });
    };
    ASSERT_TRUE(
        pump_until([&] { return count("ready") == 1 && count("got") == 1 && count("err") == 2; }));

    for (const Seen& s : seen) EXPECT_EQ(s.window, "banner") << s.cmd;
    auto find = [&](std::string_view cmd) {
        return std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.cmd == cmd; });
    };
    EXPECT_EQ(json::to_compact(find("hello")->args), R"({"n":1})");
    EXPECT_EQ(json::to_compact(find("fail")->args), "{}");
    // Key order is the page's own; the values travel unchanged.
    EXPECT_EQ(json::to_compact_sorted(find("got")->args), R"({"r":{"list":[null,"x"],"n":2}})");
    EXPECT_EQ(json::to_compact(find("ready")->args), R"({"secure":true})");
    std::set<std::string> errors;
    for (const Seen& s : seen)
        if (s.cmd == "err") errors.insert(s.args.find("text")->as_string());
    EXPECT_EQ(errors, (std::set<std::string>{"invalid: nope", "Command drop not found"}));

    // Events from another thread reach the page through its entry. The window is
    // hidden: the per-second tick waits, and only the latest one comes as it shows.
    std::thread([&] {
        EXPECT_TRUE(windows_->emit_to("banner", "navigate", R"({"route":"today"})"));
        windows_->events().emit("tick", R"({"now":"1"})");
        windows_->events().emit("tick", R"({"now":"2","list":["a\u2028b"]})");
        windows_->events().emit("state_changed", R"({"list":["a\u2028b"]})");
        auto missing = windows_->emit_to("panel", "navigate", "{}");
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().text(), "window: window panel not found");
    }).join();
    ASSERT_TRUE(pump_until([&] { return count("event") == 2; }));
    auto events = [&] {
        std::vector<std::string> texts;
        for (const Seen& s : seen)
            if (s.cmd == "event") texts.push_back(json::to_compact_sorted(s.args));
        return texts;
    };
    EXPECT_EQ(events(), (std::vector<std::string>{
                            R"({"e":"navigate","p":{"route":"today"}})",
                            "{\"e\":\"state_changed\",\"p\":{\"list\":[\"a\u2028b\"]}}"}));
    ASSERT_TRUE(windows_->show("banner"));
    ASSERT_TRUE(pump_until([&] { return count("event") == 3; }));
    EXPECT_EQ(events().back(), "{\"e\":\"tick\",\"p\":{\"list\":[\"a\u2028b\"],\"now\":\"2\"}}");
}

TEST_F(GtkWindowsTest, TicksWakeTheMainLoopOnlyForAShownWindowAndAWindowShowingGetsTheLatest)
{
    CountingMain& counting = *main_;
    GtkWindows* windows = windows_.get();
    std::vector<std::string> ticks;
    int ready = 0;
    windows->set_page_handler([&](PageRequest request, PageAnswerFn answer) {
        if (request.cmd == "ready") ++ready;
        if (request.cmd == "event" && request.args.find("e")->as_string() == "tick")
            ticks.push_back(json::to_compact(*request.args.find("p")));
        answer(PageAnswer{true, "null"});
    });
    ASSERT_TRUE(windows->create(probe_window("banner")));
    ASSERT_TRUE(windows->create(probe_window("marquee")));
    ASSERT_TRUE(pump_until([&] { return ready == 2; }));
    auto emit_ticks = [&](int from, int to) {
        std::thread([&] {
            for (int i = from; i <= to; ++i)
                windows->events().emit("tick", fmt::format(R"({{"now":"{}"}})", i));
        }).join();
    };

    // Every window hidden: a tick is kept, and nothing is posted to the loop.
    int posts = counting.posts();
    emit_ticks(1, 5);
    EXPECT_EQ(counting.posts(), posts);
    // A window that shows gets the latest at once; the other still gets none.
    ASSERT_TRUE(windows->show("banner"));
    ASSERT_TRUE(pump_until([&] { return ticks.size() == 1; }));
    EXPECT_EQ(ticks, std::vector<std::string>{R"({"now":"5"})"});

    // Shown, it gets each tick.
    emit_ticks(6, 7);
    ASSERT_TRUE(pump_until([&] { return ticks.size() == 3; }));
    EXPECT_EQ(ticks.back(), R"({"now":"7"})");

    // Hidden again, whichever way: quiet, and the latest as it shows.
    ASSERT_TRUE(windows->hide("banner"));
    ASSERT_TRUE(windows->show("marquee"));
    ASSERT_TRUE(windows->hide("marquee"));
    ASSERT_TRUE(pump_until([&] { return ticks.size() == 4; }));  // the marquee caught up on 7
    posts = counting.posts();
    emit_ticks(8, 9);
    EXPECT_EQ(counting.posts(), posts);
    ASSERT_TRUE(windows->show("banner"));
    ASSERT_TRUE(pump_until([&] { return ticks.size() == 5; }));
    EXPECT_EQ(ticks.back(), R"({"now":"9"})");
}

TEST_F(GtkWindowsTest, EveryOperationOnAMissingLabelFailsWithTheWindowCode)
{
    std::thread([&] {
        const std::string want = "window: window nowhere not found";
        EXPECT_EQ(windows_->show("nowhere").error().text(), want);
        EXPECT_EQ(windows_->hide("nowhere").error().text(), want);
        EXPECT_EQ(windows_->is_visible("nowhere").error().text(), want);
        EXPECT_EQ(windows_->set_logical_position("nowhere", Point{1, 2}).error().text(), want);
        EXPECT_EQ(windows_->close("nowhere").error().text(), want);
        EXPECT_FALSE(windows_->exists("nowhere"));
        loop_->stop(0);
    }).detach();
    EXPECT_EQ(loop_->run(), 0);
}

// The X11 meaning of the program's window settings, as a window manager reads
// them off the real windows.
struct WindowCase {
    const char* name;
    WindowOptions (*options_of)();
    uint32_t behavior;
    bool pass_through;
    std::set<std::string> state;
    bool takes_focus;
};

TEST_F(GtkWindowsTest, WindowsCarryTheirSettingsAsX11Hints)
{
    const WindowCase cases[] = {
        {"panel",
         shell::panel_window_spec,
         shell::PANEL_COLLECTION_BEHAVIOR,
         false,
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"},
         true},
        {"banner",
         shell::banner_window_spec,
         shell::OVERLAY_COLLECTION_BEHAVIOR,
         false,
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
          "_NET_WM_STATE_STICKY"},
         false},
        {"marquee",
         shell::marquee_window_spec,
         shell::OVERLAY_COLLECTION_BEHAVIOR,
         true,
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
          "_NET_WM_STATE_STICKY"},
         false},
        {"onboarding",
         shell::onboarding_window_spec,
         shell::ONBOARDING_COLLECTION_BEHAVIOR,
         false,
         {},
         true},
    };
    windows_->set_page_handler([](PageRequest, PageAnswerFn answer) {
        answer(PageAnswer{true, "null"});
    });
    for (const auto& c : cases) {
        WindowOptions options = c.options_of();
        options.page = "probe.html";
        ASSERT_TRUE(windows_->create(options)) << c.name;
        ASSERT_TRUE(windows_->set_collection_behavior(c.name, c.behavior));
        if (c.pass_through) {
            ASSERT_TRUE(windows_->set_ignore_cursor_events(c.name, true));
        }
        ASSERT_TRUE(windows_->show(c.name));
    }
    tamsel::testing::X11Probe x;
    ASSERT_TRUE(x.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowOptions options = c.options_of();
        std::optional<tamsel::testing::XWindow> w;
        ASSERT_TRUE(pump_until([&] {
            w = x.find_by_title(options.title);
            return w && x.is_viewable(*w);
        }));
        EXPECT_EQ(x.net_wm_state(*w), c.state);
        EXPECT_EQ(x.width(*w), int(options.width));
        EXPECT_EQ(x.height(*w), int(options.height));
        EXPECT_EQ(x.depth(*w), 32) << "an RGBA visual";
        EXPECT_EQ(x.motif_decorations(*w), 0) << "no decorations";
        EXPECT_EQ(x.input_shape_rectangles(*w), c.pass_through ? 0 : 1);
        EXPECT_EQ(x.accepts_focus(*w), c.takes_focus);
        EXPECT_EQ(*windows_->is_visible(c.name), true);
    }

    // Centred on the screen (the virtual display is 1280 x 800, no panels).
    ASSERT_TRUE(windows_->center("onboarding"));
    auto onboarding = *x.find_by_title("Welcome to Tamsel");
    EXPECT_TRUE(pump_until([&] { return x.x(onboarding) == 340 && x.y(onboarding) == 100; }))
        << x.x(onboarding) << "," << x.y(onboarding);
    ASSERT_TRUE(windows_->set_logical_position("panel", Point{600, 6}));
    auto panel = *x.find_by_title("Tamsel");
    EXPECT_TRUE(pump_until([&] { return x.x(panel) == 600 && x.y(panel) == 6; }));

    ASSERT_TRUE(windows_->hide("banner"));
    auto banner = *x.find_by_title("Tamsel nudge");
    EXPECT_TRUE(pump_until([&] { return !x.is_viewable(banner); }));
    EXPECT_EQ(*windows_->is_visible("banner"), false);
    ASSERT_TRUE(windows_->close("marquee"));
    EXPECT_FALSE(windows_->exists("marquee"));
    EXPECT_TRUE(pump_until([&] { return !x.find_by_title("Tamsel read with me"); }));
}

// The window takes each size its page asks for, smaller or larger; one placed by
// its bottom-left corner keeps its bottom edge there, growing and shrinking
// upwards, until it is placed by its top-left corner again.
TEST_F(GtkWindowsTest, WindowsFollowTheirPagesSizeBothWays)
{
    windows_->set_page_handler([](PageRequest, PageAnswerFn answer) {
        answer(PageAnswer{true, "null"});
    });
    ASSERT_TRUE(windows_->create(probe_window("sized")));
    ASSERT_TRUE(windows_->show("sized"));
    tamsel::testing::X11Probe x;
    ASSERT_TRUE(x.ok());
    std::optional<tamsel::testing::XWindow> w;
    ASSERT_TRUE(pump_until([&] {
        w = x.find_by_title("probe sized");
        return w && x.is_viewable(*w);
    }));
    struct Step {
        int height;
        std::optional<int> bottom;  // placed by the bottom-left corner at (100, bottom)
    };
    const Step steps[] = {{300, {}}, {400, {}}, {250, {}}, {460, {}}, {350, {}},
                          {200, 700}, {420, 700}, {300, 700}};
    bool by_bottom = false;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.height);
        if (step.bottom && !by_bottom) {
            ASSERT_TRUE(windows_->set_logical_bottom_left("sized", Point{100, double(*step.bottom)}));
            by_bottom = true;
        }
        ASSERT_TRUE(windows_->set_size("sized", 560, step.height));
        EXPECT_TRUE(pump_until([&] { return x.height(*w) == step.height; })) << x.height(*w);
        if (step.bottom)
            EXPECT_TRUE(pump_until([&] { return x.y(*w) + x.height(*w) == *step.bottom; }))
                << x.y(*w) << " + " << x.height(*w);
    }
    // Placed by its top-left corner, it grows downwards again.
    ASSERT_TRUE(windows_->set_logical_position("sized", Point{100, 50}));
    ASSERT_TRUE(windows_->set_size("sized", 560, 400));
    EXPECT_TRUE(pump_until([&] { return x.y(*w) == 50 && x.height(*w) == 400; }))
        << x.y(*w) << " " << x.height(*w);
}

}  // namespace
}  // namespace tamsel::platform::gtk
