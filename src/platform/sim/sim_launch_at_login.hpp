#pragma once

// Launch at login on the simulated desktop: a flag, and the calls made, so tests
// see whether it was enabled once. Starts disabled.

#include <atomic>

#include "platform/launch_at_login.hpp"

namespace tamsel::platform::sim {

class SimLaunchAtLogin final : public LaunchAtLogin {
public:
    explicit SimLaunchAtLogin(bool enabled = false) : enabled_(enabled) {}

    Result<bool> is_enabled() override { return enabled_.load(); }
    Result<void> enable() override
    {
        enable_calls_.fetch_add(1);
        enabled_.store(true);
        return {};
    }

    bool enabled() const { return enabled_.load(); }
    int enable_calls() const { return enable_calls_.load(); }

private:
    std::atomic<bool> enabled_;
    std::atomic<int> enable_calls_{0};
};

}  // namespace tamsel::platform::sim
