#pragma once

// The desktop's windows on GTK 3: one undecorated, transparent GtkWindow per label
// with one WebKitGTK view showing its embedded page. All views share one web
// process. Pages call the program through a script message handler named
// "tamsel" (`webkit.messageHandlers.tamsel.postMessage({cmd, args})` answers a
// promise) and receive events through `window.__tamselEvent(name, payload)`.
// The views load only those pages (see page_policy.hpp), and the bridge answers
// only a view that shows one. When the shared web process ends, every view
// loads its page again.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "base/embedded_asset.hpp"
#include "base/json_value.hpp"
#include "platform/events.hpp"
#include "platform/main_thread.hpp"
#include "platform/windows.hpp"

namespace tamsel::platform::gtk {

// One call of a page: the calling window's label, the command and its arguments
// (an object; `{}` when the page gave none).
struct PageRequest {
    std::string window;
    std::string cmd;
    json::Value args;
};

// The answer the page's promise settles with: the reply as JSON text, or the
// error text the promise is rejected with.
struct PageAnswer {
    bool ok = false;
    std::string text;
};

// Called once per request, from any thread.
using PageAnswerFn = std::function<void(PageAnswer)>;
// Runs on the main thread for every page call; answers through `answer`, now or later.
using PageRequestHandler = std::function<void(PageRequest request, PageAnswerFn answer)>;

// Opens a web link in the user's browser; any failure is its own to report.
using OpenLinkFn = std::function<void(const std::string& url)>;

struct GtkWindowsOptions {
    // The embedded pages; they outlive the windows.
    std::span<const EmbeddedAsset> pages;
    // WebKitWebDriver may drive the windows' views (tests only).
    bool allow_automation = false;
    // Where a web link the user clicks in a page goes; none: nowhere.
    OpenLinkFn open_link;
};

class GtkWindows : public Windows {
public:
    // The events port over these windows' pages: `emit` reaches every page.
    virtual EventSink& events() = 0;
    // Until a handler is set, page calls fail with "Command {} not found".
    virtual void set_page_handler(PageRequestHandler handler) = 0;
};

// Requires: GTK initialised on a display; called on the main thread.
std::unique_ptr<GtkWindows> make_gtk_windows(MainThread& main, GtkWindowsOptions options);

}  // namespace tamsel::platform::gtk
