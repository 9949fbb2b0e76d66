#pragma once

// The pages' side channel into the program. Each window's view gets a content
// manager with the script message handler "tamsel": the page's
// `webkit.messageHandlers.tamsel.postMessage({cmd, args})` returns a promise
// that settles with the answer of the page handler (a reply as its JSON text,
// which the page parses: WebKit hands an object over without its key order),
// which learns the window's label from the manager the message came through.
// Only a view that shows one of the program's own pages is answered. Events go
// the other way (see page_events.hpp).

#include <webkit2/webkit2.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/gtk/gtk_windows.hpp"
#include "platform/main_thread.hpp"

namespace tamsel::platform::gtk {

inline constexpr const char* BRIDGE_HANDLER = "tamsel";

class PageBridge : public std::enable_shared_from_this<PageBridge> {
public:
    explicit PageBridge(MainThread& main) : main_(main) {}

    void set_handler(PageHandler handler);
    // Whether the view of a window shows one of the program's pages; a message
    // from any other is refused unread. Main thread.
    void set_page_check(std::function<bool(const std::string& label)> check);

    // A new content manager whose messages carry `label`; the caller owns the
    // reference. Main thread.
    WebKitUserContentManager* content_manager_for(const std::string& label);

private:
    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer data);
    void handle(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply);

    MainThread& main_;
    std::mutex mutex_;
    std::shared_ptr<PageHandler> handler_;  // Guarded by mutex_.
    std::function<bool(const std::string&)> page_check_;  // Main thread.
};

}  // namespace tamsel::platform::gtk
