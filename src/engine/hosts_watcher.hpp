#pragma once

// The hosts watcher: flags hosts_dirty whenever the hosts file changes and
// wakes the hosts worker, so that it compares the file at once instead of at
// the 30-second re-check.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/directory_watcher.hpp"

namespace tamsel::engine {

// The thread the watch's notices come on.
inline constexpr const char* HOSTS_WATCHER_THREAD = "tamsel-hosts-watcher";

struct HostsEventHandler {
    // The last component of the watched path; none when it has none.
    std::optional<std::string> watched_name;
    std::shared_ptr<std::atomic<bool>> hosts_dirty;
    // The watched directory: a notice about the directory itself (its mode
    // changed, say) may mean the file can be written again, so it counts too.
    std::optional<std::filesystem::path> directory;
    // Called after the flag is set; may be empty.
    std::function<void()> wake;
};

// Builds the handler for `hosts_path`.
HostsEventHandler make_hosts_event_handler(const std::filesystem::path& hosts_path,
                                           std::shared_ptr<std::atomic<bool>> hosts_dirty,
                                           std::function<void()> wake = {});

// Called on the watcher's thread for every notice about the watched directory:
// an error is dropped; a notice naming no path, or whose first path with the
// watched name (or the watched directory itself) is found, sets the flag and
// wakes the worker. The kind of change is not looked at.
void on_hosts_event(const HostsEventHandler& handler, const Result<platform::FsEvent>& event);

// Watches the directory of `hosts_path` (not recursively) for as long as the
// answered watch lives; the notices arrive on the watcher's own thread. When the
// directory cannot be watched, logs "can't watch {}: {}" and answers none.
std::unique_ptr<platform::Watch> watch_hosts_file(platform::DirectoryWatcher& watcher,
                                                  const std::filesystem::path& hosts_path,
                                                  std::shared_ptr<std::atomic<bool>> hosts_dirty,
                                                  std::function<void()> wake = {});

}  // namespace tamsel::engine
