#pragma once

// Starting the program when the user logs in (with the argument "--minimized").
// Any thread may call.

#include "base/result.hpp"

namespace tamsel::platform {

class LaunchAtLogin {
public:
    LaunchAtLogin() = default;
    virtual ~LaunchAtLogin() = default;
    LaunchAtLogin(const LaunchAtLogin&) = delete;
    LaunchAtLogin& operator=(const LaunchAtLogin&) = delete;

    // Fails when the system cannot be asked.
    [[nodiscard]] virtual Result<bool> is_enabled() = 0;
    // Fails when the entry cannot be written.
    [[nodiscard]] virtual Result<void> enable() = 0;
};

}  // namespace tamsel::platform
