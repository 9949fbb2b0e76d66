#pragma once

// `tamsel://open` links: after a web checkout the browser sends the user back
// here; the program syncs and shows the balance.

#include <functional>
#include <string_view>

#include "base/result.hpp"
#include "shell/panel_control.hpp"
#include "sync/task_runtime.hpp"

namespace tamsel::shell {

struct LinkContext {
    PanelControl& panel;
    // One sync pass with the account server.
    std::function<Result<void>()> sync_once;
    sync::SpawnTask spawn;
};

// The payload of a link event is a JSON array of URLs; when any begins with
// "tamsel://open", sync_after_checkout starts once as a task. Anything else,
// including a payload that does not read, is ignored.
void on_deep_link(LinkContext& context, std::string_view payload_json);

// One sync (a failure is logged at debug level), then the balance screen.
void sync_after_checkout(LinkContext& context);

}  // namespace tamsel::shell
