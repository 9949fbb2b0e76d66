#pragma once

// Rewriting a file that other programs and the system own, such as the hosts
// file: only its bytes change. A symbolic link at the path stays a link and the
// file it names is replaced; the new file gets the old one's mode and owner; the
// new bytes take the old ones' place by one rename (copied into the file only
// where the path is a mount point of its own).

#include <filesystem>
#include <string_view>

#include "base/file_stamp.hpp"
#include "base/result.hpp"
#include "base/text_pieces.hpp"

namespace tamsel {

// The error code of a rewrite that found the file changed since `expected`.
inline constexpr std::string_view FILE_CHANGED_SINCE_READ = "hosts_changed";

// The name beside `file` that its new bytes are written under before the rename.
std::filesystem::path rewrite_temp_path(const std::filesystem::path& file);

// Replaces the bytes of the file at `path` (of the file a link there names) with
// `text`, keeping its mode and owner (0644 and the writer's own for a new file).
// With `expected`, the file must still have that stamp just before the rename,
// else nothing changes and the error's code is FILE_CHANGED_SINCE_READ.
[[nodiscard]] Result<void> rewrite_file(const std::filesystem::path& path, TextPieces text,
                                        const FileStamp* expected = nullptr);
[[nodiscard]] inline Result<void> rewrite_file(const std::filesystem::path& path,
                                               std::string_view text,
                                               const FileStamp* expected = nullptr)
{
    return rewrite_file(path, TextPieces(&text, 1), expected);
}

}  // namespace tamsel
