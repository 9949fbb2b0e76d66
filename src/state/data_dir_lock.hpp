#pragma once

// One running program per data directory: two copies writing the same state
// would overwrite each other's acknowledged changes.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace tamsel::state {

// The error code when another running copy holds the directory.
inline constexpr std::string_view DATA_DIR_IN_USE = "data_dir_in_use";

// An exclusive lock on the data directory, held until the object dies (or the
// process ends, whichever comes first). The lock file in the directory holds the
// holder's process id.
class DataDirLock {
public:
    // Takes the lock without waiting. When another process holds it, fails with
    // DATA_DIR_IN_USE, a message naming the directory and the holder's process
    // id, and changes nothing in the directory. Requires: the directory exists.
    [[nodiscard]] static Result<std::unique_ptr<DataDirLock>> take(
        const std::filesystem::path& dir);

    ~DataDirLock() = default;
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

private:
    explicit DataDirLock(UniqueFd fd) : fd_(std::move(fd)) {}
    // The locked lock file; closing it lets the lock go.
    const UniqueFd fd_;
};

}  // namespace tamsel::state
