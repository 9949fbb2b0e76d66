#pragma once

#include <memory>

#include "platform/directory_watcher.hpp"

namespace tamsel::platform {

// A DirectoryWatcher on inotify: one inotify instance and one thread per watch.
std::unique_ptr<DirectoryWatcher> make_inotify_watcher();

}  // namespace tamsel::platform
