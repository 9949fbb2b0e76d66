#pragma once

// The program's events to the pages of the GTK windows. An event reaches a page
// as a script its view runs, calling the page's entry
// `window.__tamselEvent(name, payload)`; the scripts run on the main thread, in
// the order they were posted. The per-second tick goes only to the pages on
// screen: a hidden window's page gets the latest one as it is shown. A nudge
// waits for its page to listen for nudges, and a page that starts listening
// gets the nudge its window shows.

#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/events.hpp"
#include "platform/main_thread.hpp"
#include "platform/page_call.hpp"
#include "platform/shown_nudges.hpp"

namespace tamsel::platform::gtk {

// The windows' views, as the events find them on the main thread.
class PageViews {
public:
    using Visit = std::function<void(std::string_view label, WebKitWebView* view, bool shown)>;

    virtual ~PageViews() = default;
    // Calls `visit` for the view of every window. Main thread.
    virtual void each_view(const Visit& visit) = 0;
};

class PageEvents final : public EventSink {
public:
    // Both outlive the events and every task they post.
    PageEvents(MainThread& main, PageViews& views) : main_(main), views_(views) {}

    // To every page.
    void emit(std::string_view event, std::string_view payload_json) override;
    // To the page of `window`; a window that is not there when it runs misses it.
    void emit_to(std::string_view window, std::string_view event, std::string_view payload_json);

    // A window was shown or hidden: whether any is shown now. Main thread.
    void note_shown(bool any_shown) { any_shown_.store(any_shown); }
    // A window being shown gets what its page missed while hidden. Main thread.
    void catch_up(WebKitWebView* view);

    // Sees every call of a page before the program answers it: a page that
    // starts listening for nudges gets the one its window shows. Main thread.
    void page_called(const PageCall& call);
    // Follows the loads of `view`, the page of `label`: a page loading anew
    // listens for nothing until it says so. Main thread.
    void follow_loads(const std::string& label, WebKitWebView* view);

private:
    // Hands `script` to the page of `label`, or of every window; any thread.
    void post_script(std::optional<std::string> label, std::string script);
    void post_to_shown(std::string event, std::string script);
    void post_nudge(std::string label, std::string event, std::string payload_json);
    // Runs `script` in the page of `label`, if there is one. Main thread.
    void run_in(std::string_view label, const std::string& script);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer watch);

    MainThread& main_;
    PageViews& views_;
    // The latest script of each event that only shown pages get.
    std::mutex latest_mutex_;
    std::map<std::string, std::string, std::less<>> latest_for_shown_;  // Guarded by latest_mutex_.
    // Some window is shown; written on the main thread only.
    std::atomic<bool> any_shown_{false};
    // The nudge each window shows, for its page to get when it listens.
    ShownNudges shown_nudges_;
    // The windows whose page listens for nudges: it has told so since its
    // latest load began. Main thread.
    std::set<std::string, std::less<>> hearing_nudges_;
};

// The script that hands one event to a page: `payload_json` is one JSON value.
std::string event_script(std::string_view event, std::string_view payload_json);

// Runs `script` in the page of `view`, answer unread. Main thread.
void run_script(WebKitWebView* view, const std::string& script);

}  // namespace tamsel::platform::gtk
