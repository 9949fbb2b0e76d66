#include "platform/gtk/gtk_windows.hpp"

#include <brotli/encode.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "base/percent_encode.hpp"
#include "captured_log.hpp"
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

// A page that tries to take its view, or a frame in it, to the address in its
// `to` parameter, the way its `do` parameter names; it reports each content
// policy violation and each event as calls of its own.
constexpr std::string_view ATTEMPT_HTML = R"(<!doctype html>
<html><head><script type="module" src="/attempt.js"></script></head><body></body></html>)";
constexpr std::string_view ATTEMPT_JS = R"(
const t = window.webkit.messageHandlers.tamsel;
const q = new URLSearchParams(location.search);
const to = q.get("to");
document.addEventListener("securitypolicyviolation", (e) =>
  t.postMessage({ cmd: "violation", args: { uri: e.blockedURI } }));
window.__tamselEvent = (e, p) => t.postMessage({ cmd: "event", args: { e, p } });
// A link over the whole page, for a click or a drop to land on.
const a = document.createElement("a");
a.href = to;
a.textContent = "go";
a.style.display = "block";
a.style.width = "100vw";
a.style.height = "100vh";
// Painted: without a compositor a window takes clicks only where its page drew.
a.style.background = "white";
if (q.get("do") === "blank-link") a.target = "_blank";
document.body.append(a);
t.postMessage({ cmd: "ready", args: { href: location.href } });
switch (q.get("do")) {
  case "navigate": location.href = to; break;
  case "replace": location.replace(to); break;
  case "frame": { const f = document.createElement("iframe"); f.src = to; document.body.append(f); break; }
}
)";

// A page whose scripts take their time: it says it loaded, and only once that
// is answered takes events and listens for nudges, as the program's pages do.
constexpr std::string_view LISTENER_HTML = R"(<!doctype html>
<html><head><script type="module" src="/listener.js"></script></head><body></body></html>)";
constexpr std::string_view LISTENER_JS = R"(
const t = window.webkit.messageHandlers.tamsel;
t.postMessage({ cmd: "loaded" }).then(() => {
  window.__tamselEvent = (e, p) => t.postMessage({ cmd: "event", args: { e, p } });
  t.postMessage({ cmd: "plugin:event|listen", args: { event: "nudge" } });
});
)";

// What a foreign page does with the bridge it finds: calls it, and tells its
// own server whether it was answered.
constexpr std::string_view FOREIGN_HTML = R"(<!doctype html><html><body><script>
const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tamsel;
if (h) h.postMessage({ cmd: "foreign", args: { href: location.href } }).then(
  () => fetch("/report?answered"), (e) => fetch("/report?refused"));
</script></body></html>)";

// A web server of some other origin on this machine: counts what it was asked.
class ForeignServer {
public:
    ForeignServer()
    {
        server_.Get("/foreign.html", [this](const httplib::Request&, httplib::Response& res) {
            ++pages_;
            res.set_content(std::string(FOREIGN_HTML), "text/html");
        });
        server_.Get("/report", [this](const httplib::Request&, httplib::Response& res) {
            ++reports_;
            res.set_content("", "text/plain");
        });
        // A redirect to a file, as a page on the web may answer.
        server_.Get("/to-file", [this](const httplib::Request&, httplib::Response& res) {
            ++pages_;
            res.set_redirect("file:///etc/passwd");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~ForeignServer()
    {
        server_.stop();
        thread_.join();
    }
    std::string url(std::string_view path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    int pages() const { return pages_; }
    int reports() const { return reports_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> pages_{0};
    std::atomic<int> reports_{0};
};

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

// A page call as the handler got it.
struct Seen {
    std::string window;
    std::string cmd;
    json::Value args;
};

class GtkWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        html_ = brotli(PROBE_HTML);
        js_ = brotli(PROBE_JS);
        attempt_html_ = brotli(ATTEMPT_HTML);
        attempt_js_ = brotli(ATTEMPT_JS);
        listener_html_ = brotli(LISTENER_HTML);
        listener_js_ = brotli(LISTENER_JS);
        // Sorted by path, as the build writes the tables.
        assets_ = {EmbeddedAsset{"/attempt.html", attempt_html_, ATTEMPT_HTML.size()},
                   EmbeddedAsset{"/attempt.js", attempt_js_, ATTEMPT_JS.size()},
                   EmbeddedAsset{"/listener.html", listener_html_, LISTENER_HTML.size()},
                   EmbeddedAsset{"/listener.js", listener_js_, LISTENER_JS.size()},
                   EmbeddedAsset{"/probe.html", html_, PROBE_HTML.size()},
                   EmbeddedAsset{"/probe.js", js_, PROBE_JS.size()}};
        loop_ = make_gtk_main_loop();
        main_ = std::make_unique<CountingMain>(*loop_);
        windows_ = make_gtk_windows(
            *main_, GtkWindowsOptions{assets_, false,
                                      [this](const std::string& url) { opened_.push_back(url); }});
    }

    // Every page call from here on lands in seen_, answered with null.
    void record_page_calls()
    {
        windows_->set_page_handler([this](PageCall request, PageAnswerFn answer) {
            seen_.push_back(Seen{request.window, request.cmd, request.args});
            answer(PageAnswer{true, "null"});
        });
    }

    // How many calls in seen_ are `cmd`, from `window` when one is named.
    long calls(std::string_view cmd, std::string_view window = {}) const
    {
        return std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) {
            return s.cmd == cmd && (window.empty() || s.window == window);
        });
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
    std::string attempt_html_;
    std::string attempt_js_;
    std::string listener_html_;
    std::string listener_js_;
    std::vector<EmbeddedAsset> assets_;
    std::vector<std::string> opened_;  // Links handed to the browser.
    std::vector<Seen> seen_;            // Page calls, after record_page_calls.
    std::unique_ptr<MainLoop> loop_;
    // The windows' main thread; it outlives them, as the program's loop does.
    std::unique_ptr<CountingMain> main_;
    std::unique_ptr<GtkWindows> windows_;
};

TEST_F(GtkWindowsTest, PageCallsCarryTheWindowAndSettleWithTheAnswerOrTheError)
{
    std::vector<Seen> seen;
    windows_->set_page_handler([&](PageCall request, PageAnswerFn answer) {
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
    // The reply reaches the page as its text, keys in the program's order.
    EXPECT_EQ(json::to_compact(find("got")->args), R"({"r":"{\"n\":2,\"list\":[null,\"x\"]}"})");
    EXPECT_EQ(json::to_compact(find("ready")->args), R"({"secure":true})");
    std::set<std::string> errors;
    for (const Seen& s : seen)
        if (s.cmd == "err") errors.insert(s.args.find("text")->as_string());
    EXPECT_EQ(errors,
              (std::set<std::string>{"invalid: nope",
                                     "internal: the call was dropped before it was answered"}));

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
    windows->set_page_handler([&](PageCall request, PageAnswerFn answer) {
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

// Kilobytes in memory of this process's mappings of the WebKit library's code.
size_t webkit_code_kb()
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool webkit_code = false;
    size_t kb = 0;
    while (std::getline(smaps, line)) {
        if (line.rfind("Rss:", 0) == 0) {
            if (webkit_code) kb += std::stoul(line.substr(4));
        } else if (line.find(" r-xp ") != std::string::npos) {
            webkit_code = line.find("libwebkit2gtk") != std::string::npos;
        } else if (line.find(':') > line.find(' ')) {
            webkit_code = false;  // another mapping's header
        }
    }
    return kb;
}

TEST_F(GtkWindowsTest, WindowsHiddenAWhileLeaveTheCodeThatDrewThemUnmapped)
{
    int ready = 0;
    windows_->set_page_handler([&](PageCall request, PageAnswerFn answer) {
        if (request.cmd == "ready") ++ready;
        answer(PageAnswer{true, "null"});
    });
    ASSERT_TRUE(windows_->create(probe_window("banner")));
    ASSERT_TRUE(pump_until([&] { return ready == 1; }));
    ASSERT_TRUE(windows_->show("banner"));
    const size_t drawn_kb = webkit_code_kb();
    ASSERT_GT(drawn_kb, 0u);
    ASSERT_TRUE(windows_->hide("banner"));
    // The code the loop runs meanwhile comes back; most of it stays out.
    EXPECT_TRUE(pump_until([&] { return webkit_code_kb() < drawn_kb / 4; }))
        << webkit_code_kb() << " of " << drawn_kb << " KiB still mapped";
}

// A nudge sent while its window's page is not yet listening (the window shows
// as the page still loads) is handed to the page as it starts to listen, once;
// a nudge hidden before that is not.
TEST_F(GtkWindowsTest, APageThatListensLateGetsTheNudgeItsWindowShows)
{
    std::vector<PageAnswerFn> held;  // The pages' "loaded", answered when the test says.
    std::vector<std::pair<std::string, std::string>> events;  // Window, then event and payload.
    windows_->set_page_handler([&](PageCall request, PageAnswerFn answer) {
        if (request.cmd == "loaded") {
            held.push_back(std::move(answer));
            return;
        }
        if (request.cmd == "event")
            events.emplace_back(request.window, json::to_compact_sorted(request.args));
        answer(PageAnswer{true, "null"});
    });
    for (const char* label : {"banner", "marquee"}) {
        WindowOptions options = probe_window(label);
        options.page = "listener.html";
        ASSERT_TRUE(windows_->create(options));
    }
    ASSERT_TRUE(pump_until([&] { return held.size() == 2; }));

    // Sent from another thread while neither page takes events: the banner's
    // latest nudge stands, the strip's was hidden again.
    std::thread([&] {
        EXPECT_TRUE(windows_->emit_to("banner", "nudge", R"({"kind":"checkin"})"));
        EXPECT_TRUE(windows_->emit_to("banner", "nudge", R"({"kind":"drift"})"));
        EXPECT_TRUE(windows_->emit_to("marquee", "nudge", R"({"kind":"read"})"));
        EXPECT_TRUE(windows_->emit_to("marquee", "nudge_hide", R"({"kind":"read"})"));
    }).join();
    bool passed = false;
    loop_->post([&] { passed = true; });  // After the four, in the loop's order.
    ASSERT_TRUE(pump_until([&] { return passed; }));
    for (auto& answer : held) answer(PageAnswer{true, "null"});

    const std::pair<std::string, std::string> drift{"banner",
                                                    R"({"e":"nudge","p":{"kind":"drift"}})"};
    ASSERT_TRUE(pump_until([&] { return !events.empty(); }));
    EXPECT_EQ(events.front(), drift);

    // Listening now: the next ones come as they are sent, and the replay was
    // the only one: one drift, then the hide, then the strip's new nudge.
    std::thread([&] {
        EXPECT_TRUE(windows_->emit_to("banner", "nudge_hide", R"({"kind":"drift"})"));
        EXPECT_TRUE(windows_->emit_to("marquee", "nudge", R"({"kind":"read"})"));
    }).join();
    ASSERT_TRUE(pump_until([&] { return events.size() >= 3; }));
    std::sort(events.begin() + 1, events.end());
    EXPECT_EQ(events, (std::vector<std::pair<std::string, std::string>>{
                          drift,
                          {"banner", R"({"e":"nudge_hide","p":{"kind":"drift"}})"},
                          {"marquee", R"({"e":"nudge","p":{"kind":"read"}})"}}));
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

// The GTK window of the program's window titled `title`, if there is one.
GtkWidget* toplevel_titled(const std::string& title)
{
    GList* all = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = all; item && !found; item = item->next) {
        const char* its = gtk_window_get_title(GTK_WINDOW(item->data));
        if (its && title == its) found = GTK_WIDGET(item->data);
    }
    g_list_free(all);
    return found;
}

// A focus loss is delivered once the events queued after it are handled; the
// windows may be gone by then, and what waits for the loop must not reach them.
TEST_F(GtkWindowsTest, AFocusLossStillQueuedWhenTheWindowsGoReachesNoHandler)
{
    const WindowOptions options = probe_window("gone");
    ASSERT_TRUE(windows_->create(options));
    bool destroyed = false;
    std::vector<WindowEvent> late;
    ASSERT_TRUE(windows_->set_event_handler("gone", [&](WindowEvent e) {
        if (destroyed) late.push_back(e);
    }));
    ASSERT_TRUE(windows_->show("gone"));
    GtkWidget* window = nullptr;
    ASSERT_TRUE(pump_until([&] {
        window = toplevel_titled(options.title);
        return window && gtk_widget_get_realized(window);
    }));
    g_object_ref(window);
    GdkEvent* focus_out = gdk_event_new(GDK_FOCUS_CHANGE);
    focus_out->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    focus_out->focus_change.in = FALSE;
    gtk_widget_send_focus_change(window, focus_out);
    gdk_event_free(focus_out);

    windows_.reset();
    destroyed = true;
    // An idle below the focus loss's priority runs once that has run.
    bool after = false;
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE + 1,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &after, nullptr);
    EXPECT_TRUE(pump_until([&] { return after; }));
    EXPECT_TRUE(late.empty()) << late.size() << " event(s) after the windows were destroyed";
    g_object_unref(window);
}

// A global shortcut's key held down keeps the keyboard grabbed till it is let
// go. A window shown meanwhile (the shortcut's own panel) has the X focus, and
// GTK still tells it of a focus loss: that is no loss, or the window would hide
// under the hand still pressing the key. A real loss still counts.
TEST_F(GtkWindowsTest, AWindowShownWhileAShortcutKeyIsHeldDownHasLostNoFocus)
{
    tamsel::testing::X11Probe x;
    ASSERT_TRUE(x.ok());
    WindowOptions options = shell::panel_window_spec();
    options.label = "held";
    options.page = "probe.html";
    options.title = "probe held";
    ASSERT_TRUE(options.focus_on_show);
    ASSERT_TRUE(windows_->create(options));
    std::vector<WindowEvent> events;
    ASSERT_TRUE(windows_->set_event_handler("held", [&](WindowEvent e) { events.push_back(e); }));
    auto lost = [&] { return std::count(events.begin(), events.end(), WindowEvent::FocusLost); };

    GtkWidget* window = toplevel_titled(options.title);
    ASSERT_TRUE(window);
    int focus_outs = 0;
    const gulong counted = g_signal_connect(
        window, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer n) {
            ++*static_cast<int*>(n);
            return FALSE;
        }),
        &focus_outs);

    // The pointer over the window: GTK counts the focus it had from the
    // pointer, and the grab takes that away.
    ASSERT_TRUE(windows_->set_logical_position("held", Point{100, 100}));
    x.move_pointer(150, 150);
    constexpr unsigned long F9 = 0xffc6;  // XK_F9
    ASSERT_TRUE(x.grab_key(F9));
    x.press_key(F9);
    // Let go of it however the test ends: a key left down would repeat into
    // the tests after this one.
    struct LetGo {
        tamsel::testing::X11Probe& x;
        ~LetGo() { x.release_key(F9); }
    } let_go{x};
    ASSERT_TRUE(windows_->show("held"));
    ASSERT_TRUE(pump_until([&] { return x.find_by_title(options.title).has_value(); }));
    const auto xid = x.find_by_title(options.title);
    // GTK tells of the loss while X keeps the focus on the window.
    ASSERT_TRUE(pump_until([&] { return focus_outs > 0; }));
    EXPECT_EQ(x.focused(), *xid);
    // An idle below the loss's priority runs once the loss was judged.
    bool after = false;
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE + 1,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &after, nullptr);
    ASSERT_TRUE(pump_until([&] { return after; }));
    EXPECT_EQ(lost(), 0);
    x.release_key(F9);

    // The focus going elsewhere is a loss.
    ASSERT_TRUE(pump_until([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));
    x.focus_nothing();
    EXPECT_TRUE(pump_until([&] { return lost() == 1; })) << lost();
    g_signal_handler_disconnect(window, counted);
}

// The X11 meaning of the program's window options, as a window manager reads
// them off the real windows: every hint comes from the options the window was
// built with.
struct WindowCase {
    const char* name;
    WindowOptions (*options_of)();
    bool pass_through;
    std::set<std::string> state;
    bool takes_focus;
};

TEST_F(GtkWindowsTest, WindowsCarryTheirSettingsAsX11Hints)
{
    const WindowCase cases[] = {
        {"panel",
         shell::panel_window_spec,
         false,
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"},
         true},
        {"banner",
         shell::banner_window_spec,
         false,
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
          "_NET_WM_STATE_STICKY"},
         false},
        {"marquee",
         shell::marquee_window_spec,
         true,
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
          "_NET_WM_STATE_STICKY"},
         false},
        {"onboarding",
         shell::onboarding_window_spec,
         false,
         {},
         true},
    };
    windows_->set_page_handler([](PageCall, PageAnswerFn answer) {
        answer(PageAnswer{true, "null"});
    });
    for (const auto& c : cases) {
        WindowOptions options = c.options_of();
        options.page = "probe.html";
        ASSERT_TRUE(windows_->create(options)) << c.name;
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

WindowOptions attempt_window(const std::string& label, std::string_view how, std::string_view to)
{
    WindowOptions options = shell::banner_window_spec();
    options.label = label;
    options.title = "attempt " + label;
    options.page = "attempt.html?do=" + std::string(how) + "&to=" + percent_encode(to);
    return options;
}

bool logged_refusal_of(std::string_view uri)
{
    for (const std::string& record : tamsel::testing::captured_log())
        if (record.find("refused to load " + std::string(uri)) != std::string::npos) return true;
    return false;
}

// A page that takes its view or one of its frames elsewhere: nothing of another
// origin loads, and a page of another origin never meets the bridge.
TEST_F(GtkWindowsTest, AScriptCannotTakeAViewOrAFrameToAnotherPage)
{
    tamsel::testing::start_log_capture();
    ForeignServer foreign;
    record_page_calls();
    const std::string page = foreign.url("/foreign.html");
    const struct {
        const char* how;
        std::string to;
    } cases[] = {
        {"navigate", page},
        {"replace", page},
        {"frame", page},
        {"navigate", foreign.url("/to-file")},
        {"navigate", "data:text/html,<script>webkit.messageHandlers.tamsel.postMessage({})</script>"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string label = "attempt" + std::to_string(n++);
        SCOPED_TRACE(std::string(c.how) + " " + c.to);
        tamsel::testing::start_log_capture();
        auto from = [&](std::string_view cmd) { return calls(cmd, label); };
        auto foreign_calls = [&] {
            return std::count_if(seen_.begin(), seen_.end(),
                                 [](const Seen& s) { return s.cmd != "ready" && s.cmd != "violation" && s.cmd != "event"; });
        };
        ASSERT_TRUE(windows_->create(attempt_window(label, c.how, c.to)));
        ASSERT_TRUE(pump_until([&] {
            return logged_refusal_of(c.to) || from("violation") > 0 || foreign_calls() > 0 ||
                   foreign.pages() > 0;
        }));
        EXPECT_EQ(foreign_calls(), 0);
        EXPECT_EQ(foreign.pages(), 0) << "the foreign server was asked for the page";
        // The view still shows its page, and the page still has the bridge.
        ASSERT_TRUE(pump_until([&] { return from("ready") == 1; }));
        ASSERT_TRUE(windows_->emit_to(label, "still_here", "{}"));
        ASSERT_TRUE(pump_until([&] { return from("event") == 1 || foreign_calls() > 0; }));
        EXPECT_EQ(from("ready"), 1);
        EXPECT_EQ(foreign.reports(), 0);
        ASSERT_TRUE(windows_->close(label));
    }
    EXPECT_TRUE(opened_.empty());
}

// The pid of every process below this one whose name starts with `name`.
std::vector<pid_t> descendants_named(std::string_view name)
{
    std::map<pid_t, std::vector<pid_t>> children;
    std::map<pid_t, std::string> names;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        // A process that ends while it is read is no longer below this one:
        // the failed read leaves the text empty (the stream's iterators would
        // throw it instead).
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        const auto open = text.find('(');
        const auto close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        names[pid] = text.substr(open + 1, close - open - 1);
        pid_t parent = 0;
        char state = 0;
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2)
            children[parent].push_back(pid);
    }
    if (proc) closedir(proc);
    std::vector<pid_t> found;
    std::vector<pid_t> todo{getpid()};
    while (!todo.empty()) {
        const pid_t pid = todo.back();
        todo.pop_back();
        for (pid_t child : children[pid]) {
            if (names[child].rfind(name, 0) == 0) found.push_back(child);
            todo.push_back(child);
        }
    }
    return found;
}

// When the web process the views share ends, every view shows its page again
// and its page reaches the program.
TEST_F(GtkWindowsTest, EveryViewLoadsItsPageAgainWhenTheWebProcessEnds)
{
    std::vector<Seen> seen;
    windows_->set_page_handler([&](PageCall request, PageAnswerFn answer) {
        seen.push_back(Seen{request.window, request.cmd, request.args});
        answer(request.cmd == "fail" ? PageAnswer{false, "no"} : PageAnswer{true, "{}"});
    });
    const std::vector<std::string> labels{"one", "two", "three"};
    for (const auto& label : labels) ASSERT_TRUE(windows_->create(probe_window(label)));
    auto count = [&](const std::string& window, std::string_view cmd) {
        return std::count_if(seen.begin(), seen.end(),
                             [&](const Seen& s) { return s.window == window && s.cmd == cmd; });
    };
    auto each_ready = [&](long times) {
        return std::all_of(labels.begin(), labels.end(),
                           [&](const std::string& l) { return count(l, "ready") == times; });
    };
    ASSERT_TRUE(pump_until([&] { return each_ready(1); }));

    const std::vector<pid_t> web = descendants_named("WebKitWebProces");
    ASSERT_FALSE(web.empty());
    for (pid_t pid : web) ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(pump_until([&] { return each_ready(2); }));
    // The pages answer the program again.
    windows_->events().emit("back", "{}");
    ASSERT_TRUE(pump_until([&] {
        return std::all_of(labels.begin(), labels.end(),
                           [&](const std::string& l) { return count(l, "event") == 1; });
    }));
    EXPECT_EQ(descendants_named("WebKitWebProces").size(), 1u);
}

void give_uri(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uri)
{
    gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
    gtk_selection_data_set_uris(data, uris);
}

void note_drag_begin(GtkWidget*, GdkDragContext* context, gpointer drag)
{
    *static_cast<GdkDragContext**>(drag) = context;
}

gboolean count_motion(GtkWidget*, GdkEvent*, gpointer count)
{
    ++*static_cast<int*>(count);
    return FALSE;
}

// What the user does with the pointer: a click on a web link opens it in the
// browser; a link dropped from another program loads nowhere.
TEST_F(GtkWindowsTest, AClickedWebLinkGoesToTheBrowserAndADroppedOneLoadsNowhere)
{
    tamsel::testing::start_log_capture();
    ForeignServer foreign;
    record_page_calls();
    tamsel::testing::X11Probe x;
    ASSERT_TRUE(x.ok());
    const std::string clicked = foreign.url("/foreign.html?clicked");
    const std::string dropped = foreign.url("/foreign.html?dropped");

    // A window with the link over the whole page, well away from the corner.
    const WindowOptions options = attempt_window("link", "link", clicked);
    ASSERT_TRUE(windows_->create(options));
    std::vector<WindowEvent> drags;
    ASSERT_TRUE(windows_->set_event_handler("link", [&](WindowEvent e) { drags.push_back(e); }));
    ASSERT_TRUE(windows_->set_logical_position("link", Point{300, 300}));
    ASSERT_TRUE(windows_->show("link"));
    std::optional<tamsel::testing::XWindow> w;
    ASSERT_TRUE(pump_until([&] {
        w = x.find_by_title(options.title);
        return w && x.is_viewable(*w) && x.x(*w) == 300 && calls("ready") == 1;
    }));
    const int cx = x.x(*w) + x.width(*w) / 2;
    const int cy = x.y(*w) + x.height(*w) / 2;

    // A click that comes before the page is laid out finds no link: the
    // click is made again until one lands.
    x.move_pointer(cx, cy);
    int tries = 0;
    ASSERT_TRUE(pump_until([&] {
        if (tries++ % 500 == 0) {
            x.press_button(1);
            x.release_button(1);
        }
        return !opened_.empty() || foreign.pages() > 0;
    }));
    EXPECT_EQ(foreign.pages(), 0);
    ASSERT_FALSE(opened_.empty());
    for (const std::string& url : opened_) EXPECT_EQ(url, clicked);
    const std::vector<std::string> clicks = opened_;

    // Another program's window in the corner offers the link to drag.
    GtkWidget* source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(source), FALSE);
    gtk_window_move(GTK_WINDOW(source), 0, 0);
    gtk_window_set_title(GTK_WINDOW(source), "drag source");
    gtk_widget_set_size_request(source, 100, 100);
    const GtkTargetEntry uri_list{const_cast<char*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(source, GDK_BUTTON1_MASK, &uri_list, 1,
                        GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK));
    g_signal_connect(source, "drag-data-get", G_CALLBACK(give_uri),
                     const_cast<char*>(dropped.c_str()));
    GdkDragContext* drag = nullptr;
    g_signal_connect(source, "drag-begin", G_CALLBACK(note_drag_begin), &drag);
    gtk_widget_show_all(source);
    int motions = 0;
    g_signal_connect(source, "motion-notify-event", G_CALLBACK(count_motion), &motions);
    std::optional<tamsel::testing::XWindow> s;
    ASSERT_TRUE(pump_until([&] {
        s = x.find_by_title("drag source");
        return s && x.is_viewable(*s);
    }));

    x.move_pointer(50, 50);
    x.press_button(1);
    // Past the drag threshold, a little at a time as a hand would, each move
    // seen before the next.
    for (int step = 1; step <= 8 && !drag; ++step) {
        const int before = motions;
        x.move_pointer(50 + 4 * step, 50 + 4 * step);
        ASSERT_TRUE(pump_until([&] { return drag || motions > before; }));
    }
    ASSERT_TRUE(drag);
    // Over the view until it takes the drop.
    for (int step = 1; step <= 10; ++step) {
        x.move_pointer(82 + (cx - 82) * step / 10, 82 + (cy - 82) * step / 10);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    int wiggle = 0;
    ASSERT_TRUE(pump_until([&] {
        // Each move asks the view again; it answers in its own time.
        if (++wiggle % 50 == 0) x.move_pointer(cx + (wiggle / 50) % 2, cy);
        return gdk_drag_context_get_selected_action(drag) != 0 &&
               std::count(drags.begin(), drags.end(), WindowEvent::DragOver) > 0;
    }));
    x.release_button(1);
    ASSERT_TRUE(pump_until([&] {
        return logged_refusal_of(dropped) || foreign.pages() > 0 || calls("foreign") > 0;
    }));
    EXPECT_EQ(foreign.pages(), 0);
    EXPECT_EQ(calls("foreign"), 0);
    EXPECT_EQ(opened_, clicks) << "a drop is no click";
    gtk_widget_destroy(source);
}

// The window takes each size its page asks for, smaller or larger; one placed by
// its bottom-left corner keeps its bottom edge there, growing and shrinking
// upwards, until it is placed by its top-left corner again.
TEST_F(GtkWindowsTest, WindowsFollowTheirPagesSizeBothWays)
{
    windows_->set_page_handler([](PageCall, PageAnswerFn answer) {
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
        if (step.bottom) {
            EXPECT_TRUE(pump_until([&] { return x.y(*w) + x.height(*w) == *step.bottom; }))
                << x.y(*w) << " + " << x.height(*w);
        }
    }
    // Placed by its top-left corner, it grows downwards again.
    ASSERT_TRUE(windows_->set_logical_position("sized", Point{100, 50}));
    ASSERT_TRUE(windows_->set_size("sized", 560, 400));
    EXPECT_TRUE(pump_until([&] { return x.y(*w) == 50 && x.height(*w) == 400; }))
        << x.y(*w) << " " << x.height(*w);
}

}  // namespace
}  // namespace tamsel::platform::gtk
