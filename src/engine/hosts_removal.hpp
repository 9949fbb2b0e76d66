#pragma once

// What removing the program from a machine does to the hosts file: the managed
// sections go, and every other byte stays as the user wrote it.

#include <filesystem>

#include "base/result.hpp"

namespace tamsel::engine {

// Takes the managed sections out of the file at `hosts` and answers whether it
// changed. Only the bytes change, as every rewrite of the file does
// (base/file_rewrite.hpp): a link at the path stays a link to the file it
// names, which keeps its mode and owner; a file without sections is left alone.
[[nodiscard]] Result<bool> remove_sections_from_hosts_file(const std::filesystem::path& hosts);

}  // namespace tamsel::engine
