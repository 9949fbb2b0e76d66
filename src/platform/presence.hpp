#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tamsel::platform {

// A window on screen as the window list names it.
struct OnScreenWindow {
    std::string owner;  // the owning application's name
    std::string name;   // the window's title; empty when it has none
};

// The signals that tell whether the user presents, shares the screen, is in a
// call or has Do Not Disturb on. Each answers on the calling thread; a failure
// (a system call error, an unreadable file) answers false or none, never an error.
// Any thread may call.
class PresenceSignals {
public:
    PresenceSignals() = default;
    virtual ~PresenceSignals() = default;
    PresenceSignals(const PresenceSignals&) = delete;
    PresenceSignals& operator=(const PresenceSignals&) = delete;

    // The default input device is in use by some process.
    virtual bool microphone_in_use() = 0;
    // Some camera is in use by some process.
    virtual bool camera_in_use() = 0;
    // The on-screen windows, desktop elements excluded.
    virtual std::vector<OnScreenWindow> on_screen_windows() = 0;
    // The text of the Do Not Disturb assertions file; none when it cannot be read.
    virtual std::optional<std::string> dnd_assertions() = 0;
    // What the notification centre's stored Do Not Disturb default reads as (the
    // output of `defaults -currentHost read com.apple.notificationcenterui
    // doNotDisturb` on macOS); none when it cannot be read.
    virtual std::optional<std::string> dnd_default() = 0;
};

}  // namespace tamsel::platform
