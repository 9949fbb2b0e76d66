#pragma once

// The data directory holds the user's tasks, reasons and session: only the user
// may enter it, and every file the program writes in it is the user's alone.

#include <sys/types.h>

#include <filesystem>

#include "base/result.hpp"

namespace tamsel::state {

// Mode of the data directory and of every file written in it.
inline constexpr mode_t DATA_DIR_MODE = 0700;
inline constexpr mode_t DATA_FILE_MODE = 0600;

// Creates `dir` (and missing parents) with DATA_DIR_MODE; an existing directory
// is left as it is.
[[nodiscard]] Result<void> make_data_dir(const std::filesystem::path& dir);

// At start: an existing directory that others may enter or read is narrowed to
// DATA_DIR_MODE, with a log line saying so.
[[nodiscard]] Result<void> narrow_data_dir(const std::filesystem::path& dir);

}  // namespace tamsel::state
