#include "shell/links.hpp"

#include <algorithm>

#include "base/json_parse.hpp"
#include "base/log.hpp"

namespace tamsel::shell {

void on_deep_link(LinkContext& context, std::string_view payload_json)
{
    auto payload = json::parse_json(payload_json);
    if (!payload || !payload->is_array()) return;
    const auto& urls = payload->as_array();
    bool checkout = std::any_of(urls.begin(), urls.end(), [](const json::Value& url) {
        return url.is_string() && url.as_string().starts_with("tamsel://open");
    });
    // Several matching URLs still start a single task; it captures context by reference, so the
    // LinkContext must outlive that task.
    if (checkout) context.spawn([&context] { sync_after_checkout(context); });
}

void sync_after_checkout(LinkContext& context)
{
    // Without a sync function the panel still moves to the balance screen, just as it does after a
    // failed sync.
    if (!context.sync_once) {
        context.panel.navigate_panel("balance");
        return;
    }
    if (auto synced = context.sync_once(); !synced)
        log::debug(log::TARGET_LIB, "sync after checkout failed: {}", synced.error().text());
    context.panel.navigate_panel("balance");
}

}  // namespace tamsel::shell
