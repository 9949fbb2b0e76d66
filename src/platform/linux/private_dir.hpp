#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.hpp"
#include "base/text_pieces.hpp"

namespace tamsel::platform::linux_desktop {

// The user's private directory for the files handed to privileged copies:
// $XDG_RUNTIME_DIR/tamsel when that variable holds an absolute path, else
// tamsel in the user's cache directory ($XDG_CACHE_HOME, or ~/.cache). Its path
// is the same on every run, because the sudoers rule names a file in it.
// Never the shared system temporary directory, where another user could plant
// or swap a file between its writing and the privileged copy.
std::filesystem::path private_temp_dir();

// Writes `text` to `directory`/`name` as a new file of mode 0600. The directory
// is created with mode 0700 when missing and must be a real directory (not a
// symbolic link) owned by the user with no access for others; a file or link
// already at the name is removed first, so only this write's content is there.
[[nodiscard]] Result<void> write_private_file(const std::filesystem::path& directory,
                                              std::string_view name, TextPieces text);
[[nodiscard]] inline Result<void> write_private_file(const std::filesystem::path& directory,
                                                     std::string_view name, std::string_view text)
{
    return write_private_file(directory, name, TextPieces(&text, 1));
}

}  // namespace tamsel::platform::linux_desktop
