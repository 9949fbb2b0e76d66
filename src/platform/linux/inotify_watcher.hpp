#pragma once

#include <memory>
#include <string>

#include "platform/directory_watcher.hpp"

namespace tamsel::platform::linux_desktop {

// A DirectoryWatcher on inotify: one inotify instance and one thread per watch,
// named `thread_name` (Linux shows a thread's first 15 bytes only).
std::unique_ptr<DirectoryWatcher> make_inotify_watcher(std::string thread_name);

}  // namespace tamsel::platform::linux_desktop
