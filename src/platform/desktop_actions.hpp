#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tamsel::platform {

// Sounds of the system's own collection, by name ("Glass", "Ping", ...).
// Any thread may call.
class SoundPlayer {
public:
    SoundPlayer() = default;
    virtual ~SoundPlayer() = default;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    virtual bool has_system_sound(std::string_view name) = 0;
    // Starts playing and returns at once; fails when the player cannot be started.
    [[nodiscard]] virtual Result<void> play_system_sound(std::string_view name) = 0;
};

// Brings an application to the front by its name (`open -a` on macOS). Blocks
// until the desktop has handled the request; any thread but the main thread.
class AppActivation {
public:
    AppActivation() = default;
    virtual ~AppActivation() = default;
    AppActivation(const AppActivation&) = delete;
    AppActivation& operator=(const AppActivation&) = delete;

    [[nodiscard]] virtual Result<void> activate_app(std::string_view name) = 0;
};

}  // namespace tamsel::platform
