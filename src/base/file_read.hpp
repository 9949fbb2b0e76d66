#pragma once

// Reading a file whole.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tamsel {

// The error code of a file that is not there (ENOENT); every other failure is
// "io" with the path and the system's text.
inline constexpr std::string_view FILE_NOT_FOUND = "not_found";

// Every byte of the file at `path`. `buffer` lends its capacity: a caller that
// reads the same large file again and again hands back the string it got last
// time, so no new file-sized allocation is made.
[[nodiscard]] Result<std::string> read_whole_file(const std::filesystem::path& path,
                                                  std::string buffer = {});

}  // namespace tamsel
