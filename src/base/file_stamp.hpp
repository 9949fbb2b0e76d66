#pragma once

// What tells one state of a file from another without reading it: a writer that
// read a file and means to replace it checks the stamp again just before, so a
// change made meanwhile by someone else is noticed instead of overwritten.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#include "base/result.hpp"

namespace tamsel {

struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified_ns = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of what fstat or stat answered.
FileStamp stamp_of(const struct stat& info);

// The stamp of the file at `path`, following symbolic links; a missing file (or a
// link to nothing) has a stamp with `exists` false.
[[nodiscard]] Result<FileStamp> stamp_of_path(const std::filesystem::path& path);

}  // namespace tamsel
