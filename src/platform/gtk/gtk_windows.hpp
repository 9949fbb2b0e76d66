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
#include "platform/page_call.hpp"
#include "platform/windows.hpp"

namespace tamsel::platform::gtk {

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
    // Takes every page call of these windows, on the main thread. A call the
    // handler lets go unanswered (or one made before a handler is set) fails
    // with "internal: the call was dropped before it was answered".
    virtual void set_page_handler(PageHandler handler) = 0;
};

// Requires: GTK initialised on a display; called on the main thread.
std::unique_ptr<GtkWindows> make_gtk_windows(MainThread& main, GtkWindowsOptions options);

}  // namespace tamsel::platform::gtk
