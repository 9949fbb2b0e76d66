#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/result.hpp"

namespace tamsel::platform {

// Modifier keys of a shortcut, as bits.
enum ShortcutModifier : uint8_t {
    MOD_SHIFT = 1,
    MOD_CONTROL = 2,
    MOD_ALT = 4,    // Option
    MOD_SUPER = 8,  // Command
};

struct Shortcut {
    uint8_t modifiers = 0;
    std::string key;  // the key code's name: "KeyN", "KeyF", ...

    bool operator==(const Shortcut&) const = default;
};

enum class KeyState { Pressed, Released };

// System-wide keyboard shortcuts. `start` once, then register each shortcut; the
// handler runs on the desktop's main thread for every press and release of a
// shortcut the desktop reports.
class GlobalShortcuts {
public:
    using Handler = std::function<void(const Shortcut&, KeyState)>;

    GlobalShortcuts() = default;
    virtual ~GlobalShortcuts() = default;
    GlobalShortcuts(const GlobalShortcuts&) = delete;
    GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

    // Fails when the desktop offers no global shortcuts.
    [[nodiscard]] virtual Result<void> start(Handler handler) = 0;
    // Fails when the shortcut is taken or cannot be registered.
    [[nodiscard]] virtual Result<void> register_shortcut(const Shortcut& shortcut) = 0;
};

// Links of the program's own scheme (`tamsel://...`) opened anywhere on the
// desktop. The handler gets the payload of one link event, a JSON array of URL
// texts, on a thread of the desktop's choosing.
class LinkEvents {
public:
    using Handler = std::function<void(const std::string& payload_json)>;

    LinkEvents() = default;
    virtual ~LinkEvents() = default;
    LinkEvents(const LinkEvents&) = delete;
    LinkEvents& operator=(const LinkEvents&) = delete;

    virtual void listen(Handler handler) = 0;
};

}  // namespace tamsel::platform
