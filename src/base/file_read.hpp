#pragma once

// Reading a file whole.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/file_stamp.hpp"
#include "base/large_buffer.hpp"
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

// A file's bytes followed by room that a reader working in wide blocks may read
// past their end (a JSON parser does).
struct PaddedBytes {
    LargeBuffer buffer;  // the bytes, then the room
    size_t size = 0;

    std::string_view view() const { return {buffer.data(), size}; }
};

// Every byte of the file at `path`, read straight into a buffer with `padding`
// zero bytes after them, so that a parser needing them reads the bytes in place
// instead of copying them first. Errors as read_whole_file.
[[nodiscard]] Result<PaddedBytes> read_whole_file_padded(const std::filesystem::path& path,
                                                         size_t padding);

// Every byte of the file at `path`, handed to `take` in order in pieces of at most
// 64 KiB read into one small buffer, so a large file is read without a buffer of
// its size. Stops early when `take` answers false. Errors as read_whole_file.
// Answers the stamp of the file as read: its size is the number of bytes handed
// over, so a file that grew while it was read no longer matches it.
[[nodiscard]] Result<FileStamp> read_file_in_pieces(
    const std::filesystem::path& path, const std::function<bool(std::string_view)>& take);

}  // namespace tamsel
