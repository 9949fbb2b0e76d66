#pragma once

// What a sync pass and the account operations reach: the one AppState, the
// account-server client, the pages and the notifications.

#include <chrono>
#include <functional>
#include <string>

#include "platform/events.hpp"
#include "platform/notifier.hpp"
#include "state/app_state.hpp"
#include "sync/api_client.hpp"

namespace tamsel::sync {

// The platform named in the heartbeat: the one this build runs on.
inline constexpr std::string_view HEARTBEAT_PLATFORM = "linux";
inline constexpr std::string_view APP_VERSION = "0.2.0";

// Everything must outlive the passes that use it.
struct SyncContext {
    state::AppState& state;
    const ApiClient& api;
    platform::EventSink& events;
    platform::Notifier& notifier;
    // The device's name for the heartbeat; host_device_name when empty.
    std::function<std::string()> device_name = {};
    // How long a pass waits for one that is already running before it gives up.
    std::chrono::milliseconds busy_limit{30'000};
};

// The device name: the system's host name when it has one, else the environment's
// COMPUTERNAME, then HOSTNAME (either used as given, even when empty), else
// "Computer".
std::string device_name_from(const std::string& system_name,
                             const std::optional<std::string>& computername,
                             const std::optional<std::string>& hostname);
std::string host_device_name();

}  // namespace tamsel::sync
