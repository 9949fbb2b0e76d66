#include "platform/gtk/page_events.hpp"

#include <fmt/format.h>

#include "base/json_writer.hpp"

namespace tamsel::platform::gtk {
namespace {

// The per-second tick matters only to a page on screen, and each one says all
// the last one did: a hidden window's page gets none until it is shown, and then
// the latest at once. A page that runs a script for every tick in every hidden
// window keeps the web process busy for nothing.
constexpr std::string_view SHOWN_PAGES_EVENT = "tick";

}  // namespace

void PageEvents::emit(std::string_view event, std::string_view payload_json)
{
    if (event == SHOWN_PAGES_EVENT)
        post_to_shown(std::string(event), event_script(event, payload_json));
    else
        post_script(std::nullopt, event_script(event, payload_json));
}

void PageEvents::emit_to(std::string_view window, std::string_view event,
                         std::string_view payload_json)
{
    if (ShownNudges::tells_shown(event))
        post_nudge(std::string(window), std::string(event), std::string(payload_json));
    else
        post_script(std::string(window), event_script(event, payload_json));
}

void PageEvents::post_script(std::optional<std::string> label, std::string script)
{
    main_.post([this, label = std::move(label), script = std::move(script)] {
        views_.each_view([&](std::string_view name, WebKitWebView* view, bool) {
            if (!label || *label == name) run_script(view, script);
        });
    });
}

// Keeps `script`, the latest of `event`, for each hidden window to get as it is
// shown, and hands it to the pages of the shown windows only. With no window
// shown the main loop is not woken at all.
void PageEvents::post_to_shown(std::string event, std::string script)
{
    {
        std::lock_guard lock(latest_mutex_);
        latest_for_shown_[std::move(event)] = script;
    }
    // After the store: a window shown since then either sees the flag
    // here or finds the script as it catches up.
    if (!any_shown_.load()) return;
    main_.post([this, script = std::move(script)] {
        views_.each_view([&](std::string_view, WebKitWebView* view, bool shown) {
            if (shown) run_script(view, script);
        });
    });
}

// A nudge, or its hide, for the page of `label`: noted as what the window
// shows, and run in the page once it listens for nudges; any thread. Noted on
// the main thread, in order with the page telling that it listens.
void PageEvents::post_nudge(std::string label, std::string event, std::string payload_json)
{
    main_.post([this, label = std::move(label), event = std::move(event),
                payload_json = std::move(payload_json)] {
        shown_nudges_.note(label, event, payload_json);
        if (hearing_nudges_.count(label)) run_in(label, event_script(event, payload_json));
    });
}

// A page that starts listening for nudges gets the one its window shows: it may
// have been sent while the page was still loading.
void PageEvents::page_called(const PageCall& call)
{
    if (call.cmd != "plugin:event|listen") return;
    const json::Value* event = call.args.is_object() ? call.args.find("event") : nullptr;
    if (!event || !event->is_string() || event->as_string() != NUDGE_EVENT) return;
    bool there = false;
    views_.each_view([&](std::string_view label, WebKitWebView*, bool) {
        there = there || label == call.window;
    });
    if (!there) return;
    hearing_nudges_.insert(call.window);
    if (auto nudge = shown_nudges_.shown(call.window))
        run_in(call.window, event_script(NUDGE_EVENT, *nudge));
}

namespace {

struct LoadWatch {
    PageEvents* events;
    std::string label;
};

}  // namespace

void PageEvents::follow_loads(const std::string& label, WebKitWebView* view)
{
    // A new view of the label: its page has said nothing yet.
    if (auto found = hearing_nudges_.find(label); found != hearing_nudges_.end())
        hearing_nudges_.erase(found);
    g_signal_connect_data(
        view, "load-changed", G_CALLBACK(on_load_changed), new LoadWatch{this, label},
        [](gpointer watch, GClosure*) { delete static_cast<LoadWatch*>(watch); }, GConnectFlags{});
}

void PageEvents::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    if (event != WEBKIT_LOAD_STARTED) return;
    auto* watch = static_cast<LoadWatch*>(data);
    auto& hearing = watch->events->hearing_nudges_;
    if (auto found = hearing.find(watch->label); found != hearing.end()) hearing.erase(found);
}

void PageEvents::run_in(std::string_view label, const std::string& script)
{
    views_.each_view([&](std::string_view name, WebKitWebView* view, bool) {
        if (name == label) run_script(view, script);
    });
}

void PageEvents::catch_up(WebKitWebView* view)
{
    std::map<std::string, std::string, std::less<>> latest;
    {
        std::lock_guard lock(latest_mutex_);
        latest = latest_for_shown_;
    }
    for (const auto& [event, script] : latest) run_script(view, script);
}

std::string event_script(std::string_view event, std::string_view payload_json)
{
    return fmt::format("window.__tamselEvent && window.__tamselEvent({}, {});",
                       json::to_compact(json::Value(std::string(event))), payload_json);
}

void run_script(WebKitWebView* view, const std::string& script)
{
    webkit_web_view_evaluate_javascript(view, script.c_str(), gssize(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tamsel::platform::gtk
