#pragma once

// Everything a page command, a handler or a thread of the program reaches: the
// one AppState, the platform ports chosen at start-up, and the task runtime.
// Built once by the executable's `run`; lives as long as the process.

#include <filesystem>
#include <functional>

#include "commands/command.hpp"
#include "platform/clock.hpp"
#include "platform/directory_watcher.hpp"
#include "platform/events.hpp"
#include "platform/hosts_access.hpp"
#include "platform/link_opener.hpp"
#include "platform/notifier.hpp"
#include "platform/tray_title.hpp"
#include "state/app_state.hpp"
#include "sync/api_client.hpp"

namespace tamsel::app {

// The ports of one desktop (simulated or real), chosen by the executable.
struct Ports {
    platform::EventSink& events;
    platform::Notifier& notifier;
    platform::TrayTitle& tray;
    // The privileged access to the hosts file, and what watches and paces it.
    platform::HostsAccess& hosts;
    platform::DirectoryWatcher& watcher;
    // Every clock of the program; the same one is installed as the process's
    // clock (state/corrected_clock.hpp) by the executable.
    platform::Clock& clock;
    // The default browser (the checkout page); none where nothing can be opened.
    platform::LinkOpener* links = nullptr;
};

// Starts a task on the asynchronous runtime and returns at once. A task that is
// never run is destroyed instead.
using SpawnTask = std::function<void(std::function<void()>)>;

struct ProgramContext {
    state::AppState& state;
    Ports ports;
    SpawnTask spawn;
    // The account-server client, its base address read once at start.
    const sync::ApiClient& api;
    // The file the hosts access writes; its directory is watched.
    std::filesystem::path hosts_path;

    // What a page command sees.
    commands::CommandContext command_context() const;
};

}  // namespace tamsel::app
