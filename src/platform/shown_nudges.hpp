#pragma once

// The nudge each overlay window's page was last told to show. A page that
// starts listening after its nudge was sent (its window shown while the page
// still loaded, a page that reconnects or loads again) is handed it then, as a
// window that shows is handed the latest tick.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel::platform {

inline constexpr std::string_view NUDGE_EVENT = "nudge";
inline constexpr std::string_view NUDGE_HIDE_EVENT = "nudge_hide";

class ShownNudges {
public:
    // Whether `event` tells a page which nudge it shows.
    static bool tells_shown(std::string_view event)
    {
        return event == NUDGE_EVENT || event == NUDGE_HIDE_EVENT;
    }

    // Notes an event sent to the pages of `window`: a `nudge` is kept until the
    // window's next `nudge_hide` or `nudge`; other events change nothing. Any thread.
    void note(std::string_view window, std::string_view event, std::string_view payload_json)
    {
        std::lock_guard lock(mutex_);
        if (event == NUDGE_EVENT) {
            shown_.insert_or_assign(std::string(window), std::string(payload_json));
        } else if (event == NUDGE_HIDE_EVENT) {
            if (auto found = shown_.find(window); found != shown_.end()) shown_.erase(found);
        }
    }

    // The payload of the `nudge` the window's page shows; none before the
    // first and after a `nudge_hide`. Any thread.
    std::optional<std::string> shown(std::string_view window) const
    {
        std::lock_guard lock(mutex_);
        auto found = shown_.find(window);
        if (found == shown_.end()) return std::nullopt;
        return found->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> shown_;  // Guarded by mutex_.
};

}  // namespace tamsel::platform
