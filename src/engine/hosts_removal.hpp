#pragma once

// What removing the program from a machine does to the hosts file: the managed
// sections go, and every other byte stays as the user wrote it.

#include <filesystem>

#include "base/result.hpp"

namespace tamsel::engine {

// Takes the managed sections out of the file at `hosts` and answers whether it
// changed. The file is replaced whole, keeping its mode (by one rename, or by
// copying the bytes in where the path is a mount point of its own); a file
// without sections is left alone.
[[nodiscard]] Result<bool> remove_sections_from_hosts_file(const std::filesystem::path& hosts);

}  // namespace tamsel::engine
