#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "base/result.hpp"

namespace tamsel::platform {

// One change notice: the paths it concerns (the directory joined with the
// entry's name; none when the notice names no entry, as after a queue overflow).
struct FsEvent {
    std::vector<std::filesystem::path> paths;
};

// A running watch; destroying it stops the notices (none is delivered after the
// destructor returned).
class Watch {
public:
    Watch() = default;
    virtual ~Watch() = default;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};

// Watches one directory, not its subdirectories, and reports every change of
// its entries (creation, change, removal, rename, metadata).
// The handler runs on the watcher's own thread, one notice at a time.
class DirectoryWatcher {
public:
    using Handler = std::function<void(const Result<FsEvent>&)>;

    DirectoryWatcher() = default;
    virtual ~DirectoryWatcher() = default;
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    // Fails when the directory cannot be watched (missing, no permission, no
    // watches left).
    [[nodiscard]] virtual Result<std::unique_ptr<Watch>> watch(
        const std::filesystem::path& directory, Handler handler) = 0;
};

}  // namespace tamsel::platform
