#pragma once

// The long-lived work of the program that setup starts last: the watch on the
// hosts file's directory, the hosts worker and the engine; and their orderly
// stop when the process is asked to end.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "base/result.hpp"
#include "commands/command.hpp"
#include "engine/hosts_plan.hpp"
#include "platform/clock.hpp"
#include "platform/directory_watcher.hpp"
#include "platform/hosts_access.hpp"
#include "platform/tray_title.hpp"
#include "sync/task_runtime.hpp"

namespace tamsel::shell {

// What the threads reach beyond what the commands do. Everything must outlive
// the RunningThreads.
struct ThreadContext {
    // The state, the pages' events, the notifier and the account-server client
    // the background tasks use: the same the commands reach.
    commands::CommandContext commands;
    platform::HostsAccess& hosts;
    platform::DirectoryWatcher& watcher;
    // The engine's and the worker's clock, installed as the process's too.
    platform::Clock& clock;
    // The engine's view of the tray icon.
    platform::TrayTitle& tray;
    sync::SpawnTask spawn;
    // The file the hosts access writes; its directory is watched.
    std::filesystem::path hosts_path;
    // Called on the engine's thread after it followed a committed change; may be empty.
    std::function<void()> after_change;
};

// The watch, the hosts worker and the engine while they run. `stop` (or the
// destructor) ends them in that order: the engine first, whose end closes the
// plan channel so that the worker ends after its last plan, then the watch.
class RunningThreads {
public:
    RunningThreads() = default;
    ~RunningThreads() { stop(); }
    RunningThreads(const RunningThreads&) = delete;
    RunningThreads& operator=(const RunningThreads&) = delete;

    // Setup's steps, in their order:
    // the watch on the hosts file's directory; "can't watch {}: {}" is logged and
    // the program goes on without it when the directory cannot be watched;
    void watch_hosts_file(const ThreadContext& context);
    // the server-time check, when a clock correction is stored, and the dry-run
    // notice; then the hosts worker ("spawn hosts worker") and the engine
    // ("spawn engine") on one plan channel.
    [[nodiscard]] Result<void> start_hosts_and_engine(const ThreadContext& context);

    // Requires: not called on one of these threads. Waits at most about a second,
    // the engine's longest sleep.
    void stop();

private:
    // Made by the first step that needs it; the worker and the engine take its ends.
    engine::HostsPlanChannel& channel();

    std::optional<engine::HostsPlanChannel> channel_;
    std::unique_ptr<platform::Watch> watch_;
    std::thread hosts_worker_;
    std::jthread engine_;
};

// Starts the server-time check on the runtime; the correction it learns is stored.
void spawn_time_check(const ThreadContext& context);

}  // namespace tamsel::shell
