#pragma once

// Reading a file whole.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/file_stamp.hpp"
#include "base/result.hpp"

namespace tamsel {

// The error code of a file that is not there (ENOENT); every other failure is
// "io" with the path and the system's text. Only a regular file is read: a FIFO or
// a device at the path (which could block the reader for ever) is refused with
// "<path>: not a regular file", and opening never waits for a writer.
inline constexpr std::string_view FILE_NOT_FOUND = "not_found";

// Every byte of the file at `path`. `buffer` lends its capacity: a caller that
// reads the same large file again and again hands back the string it got last
// time, so no new file-sized allocation is made.
[[nodiscard]] Result<std::string> read_whole_file(const std::filesystem::path& path,
                                                  std::string buffer = {});

// Every byte of the file at `path`, handed to `take` in order in pieces of at most
// 64 KiB read into one small buffer, so a large file is read without a buffer of
// its size. Stops early when `take` answers false. Errors as read_whole_file.
// Answers the stamp of the file as read: its size is the number of bytes handed
// over, so a file that grew while it was read no longer matches it.
[[nodiscard]] Result<FileStamp> read_file_in_pieces(
    const std::filesystem::path& path, const std::function<bool(std::string_view)>& take);

}  // namespace tamsel
