#pragma once

// One program per user session: the first process owns the application id
// `com.tamsel.desktop` on the session bus; a later start hands its `tamsel://`
// link (or, without one, a plain activation that shows the panel) to it and ends.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "platform/global_shortcuts.hpp"

namespace tamsel::platform::gtk {

inline constexpr const char* APPLICATION_ID = "com.tamsel.desktop";

enum class InstanceRole {
    // This process runs the program; links and activations come to it.
    Primary,
    // Another process runs it and has been handed the link or the activation.
    Forwarded,
};

class SingleInstance : public LinkEvents {
public:
    // Registers on the session bus (no bus: this process is the primary, alone).
    // In a second process, hands `link` or an activation to the first. A link
    // given to the primary itself is delivered to the link handler like any other.
    // Requires: the main thread, before the main loop runs.
    [[nodiscard]] virtual Result<InstanceRole> claim(const std::optional<std::string>& link) = 0;
    // Runs on the main thread for each plain second start. Activations before a
    // handler is set are kept for it.
    virtual void on_activate(std::function<void()> handler) = 0;
};

std::unique_ptr<SingleInstance> make_single_instance();

}  // namespace tamsel::platform::gtk
