/*
 * Guards a window's web view: every navigation and response goes through judge_navigation or
 * is_own_page, and is then loaded, handed to open_link for the browser, or refused and logged. The
 * window's page is also reloaded when the web process ends. Either WebKit reports that end, or a
 * LoadWatch fed the view's loading, finished and failed reports judges through PageReload that a
 * load was abandoned. The LoadWatch lives as object data on the view and is freed with it.
 */
#include "platform/gtk/view_loads.hpp"

#include <string>

#include "base/log.hpp"
#include "base/text_case.hpp"
#include "platform/gtk/page_policy.hpp"
#include "platform/gtk/page_reload.hpp"
#include "platform/gtk/page_scheme.hpp"

namespace tamsel::platform::gtk {
namespace {

void refuse(WebKitPolicyDecision* decision, const char* uri)
{
    webkit_policy_decision_ignore(decision);
    // A null URI is logged as an empty string.
    log::warn(log::TARGET_WINDOW, "a view refused to load {}", excerpt(uri ? uri : "", 200));
}

// Every load of a view or of a frame in it, every window a page asks for and
// every response passes here: only the program's pages are shown.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data)
{
    const auto& open_link = *static_cast<const OpenLinkFn*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        WebKitURIResponse* response =
            webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
        const char* uri = webkit_uri_response_get_uri(response);
        // FALSE leaves the response to WebKit's default handling; returning TRUE after ignore
        // marks the decision as taken.
        if (uri && is_own_page(uri)) return FALSE;  // Shown as usual.
        refuse(decision, uri);
        return TRUE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // Only a link click made by the user counts as clicked; a navigation without a user gesture
    // does not.
    const bool clicked = webkit_navigation_action_get_navigation_type(action) ==
                             WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                         webkit_navigation_action_is_user_gesture(action);
    // A new-window request is judged with its own flag. Load lets it go on; OpenInBrowser drops it
    // and passes the URI to open_link when one is set.
    switch (judge_navigation(uri ? uri : "", clicked,
                             type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)) {
    case PageNavigation::Load:
        webkit_policy_decision_use(decision);
        break;
    case PageNavigation::OpenInBrowser:
        webkit_policy_decision_ignore(decision);
        if (open_link) open_link(uri);
        break;
    case PageNavigation::Refuse:
        refuse(decision, uri);
        break;
    }
    return TRUE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data)
{
    auto* w = static_cast<NativeWindow*>(data);
    log::warn(log::TARGET_WINDOW, "the web process of the {} window ended ({}); reloading",
              w->label,
              reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit"
              : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "ended by the program"
                                                                 : "crashed");
    // Reloads the window's configured page, not whatever URI the view last showed.
    webkit_web_view_load_uri(view, page_url(w->options.page).c_str());
}

// One view's loads, watched for one that went with its web process without a
// notice (page_reload.hpp). Kept on the view; it outlives the window record.
struct LoadWatch {
    WebKitWebView* view = nullptr;
    std::string label;
    std::string url;
    PageReload reload;
    guint check = 0;  // The look at a stop, once the loop is idle.

    // Removes a pending idle look so it never runs on a freed watch.
    ~LoadWatch()
    {
        if (check) g_source_remove(check);
    }
};

constexpr const char* LOAD_WATCH_KEY = "tamsel-load-watch";

gboolean look_at_stop(gpointer data)
{
    auto* watch = static_cast<LoadWatch*>(data);
    // Cleared first so on_loading_changed can schedule the next look.
    watch->check = 0;
    // A view taken out of its destroyed window loads nothing more.
    if (!gtk_widget_get_parent(GTK_WIDGET(watch->view))) return G_SOURCE_REMOVE;
    if (watch->reload.abandoned(webkit_web_view_is_loading(watch->view))) {
        log::warn(log::TARGET_WINDOW,
                  "the web process of the {} window ended while its page loaded; reloading",
                  watch->label);
        webkit_web_view_load_uri(watch->view, watch->url.c_str());
    }
    return G_SOURCE_REMOVE;
}

void on_loading_changed(WebKitWebView* view, GParamSpec*, gpointer data)
{
    auto* watch = static_cast<LoadWatch*>(data);
    const bool loading = webkit_web_view_is_loading(view);
    watch->reload.loading(loading);
    // At most one idle look per stop: a stop while one is pending adds none.
    if (!loading && !watch->check) watch->check = g_idle_add(look_at_stop, watch);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    if (event == WEBKIT_LOAD_FINISHED) static_cast<LoadWatch*>(data)->reload.ended();
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data)
{
    static_cast<LoadWatch*>(data)->reload.ended();
    return FALSE;  // WebKit shows its error page.
}

}  // namespace

void guard_view_loads(NativeWindow& w, const OpenLinkFn& open_link)
{
    // open_link is held by address, so it must outlive the view's signals; the same holds for w
    // and web-process-terminated.
    g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy),
                     const_cast<OpenLinkFn*>(&open_link));
    g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &w);
    auto* watch = new LoadWatch{w.view, w.label, page_url(w.options.page), {}, 0};
    // The view owns the watch and deletes it when the data is dropped, at the latest on finalize;
    // the destructor also removes a pending idle look.
    g_object_set_data_full(G_OBJECT(w.view), LOAD_WATCH_KEY, watch,
                           [](gpointer p) { delete static_cast<LoadWatch*>(p); });
    g_signal_connect(w.view, "notify::is-loading", G_CALLBACK(on_loading_changed), watch);
    g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), watch);
    g_signal_connect(w.view, "load-failed", G_CALLBACK(on_load_failed), watch);
}

}  // namespace tamsel::platform::gtk
