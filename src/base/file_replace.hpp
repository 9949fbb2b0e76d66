#pragma once

// Writing a file whole: the new bytes go to a temporary file beside the target,
// are flushed, and one rename puts them in place, so a reader, a kill or a full
// disk sees the old file or the new one and never a mixture.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "base/result.hpp"
#include "base/text_pieces.hpp"
#include "base/unique_fd.hpp"

namespace tamsel {

// Opens `path` as a new, empty file for writing and answers its descriptor,
// which the caller then owns. A stale entry at the name (a file left by a failed write,
// or a symbolic link planted there) is removed first, and the file is created
// exclusively without following links, so the bytes can only land in a file of
// its own. Fails when the entry cannot be removed (a directory, say).
[[nodiscard]] Result<UniqueFd> open_fresh_file(const std::filesystem::path& path, mode_t mode);

// Writes every byte, retrying after interruptions; `context` names the file in
// the error.
[[nodiscard]] Result<void> write_all(int fd, std::string_view context, std::string_view bytes);
// The same for a text in pieces, written with as few calls as the pieces allow.
[[nodiscard]] Result<void> write_all(int fd, std::string_view context, TextPieces pieces);

// Flushes the directory itself, so that a rename in it survives a power cut.
[[nodiscard]] Result<void> sync_directory(const std::filesystem::path& dir);

// The directory that holds `path` ("." for a bare name).
std::filesystem::path directory_of(const std::filesystem::path& path);

// Writes `bytes` to `path` as a fresh file (open_fresh_file), flushes it to
// stable storage and closes it; the mode is set exactly, whatever the umask. A file it made is
// removed again when a step fails, so a full disk leaves no half-written file behind.
[[nodiscard]] Result<void> write_fresh_file(const std::filesystem::path& path,
                                            std::string_view bytes, mode_t mode);

// Replaces `target` with `bytes` through `temp`, which must be in the same
// directory: a fresh file, flushed, renamed over the target, then the directory
// flushed. On a failure the target is untouched and the temporary file removed.
[[nodiscard]] Result<void> replace_file(const std::filesystem::path& target,
                                        const std::filesystem::path& temp, std::string_view bytes,
                                        mode_t mode);

// replace_file for a target that may be a mount point of its own (a file
// bind-mounted over the path, as in containers): there the rename answers EBUSY,
// and only there the bytes are copied into the target itself, truncating it
// first, then flushed. Any other failure leaves the target untouched. The
// temporary file never outlives the call.
[[nodiscard]] Result<void> replace_file_or_copy_into(const std::filesystem::path& target,
                                                     const std::filesystem::path& temp,
                                                     std::string_view bytes, mode_t mode);

// What a replacement gives the new file, and a last look before it takes the
// target's place.
struct ReplaceOptions {
    // Set exactly, whatever the process's umask.
    mode_t mode = 0644;
    // Owner and group of the new file; none, or a writer without the right to
    // give files away: the writer's own.
    std::optional<std::pair<uid_t, gid_t>> owner;
    // Runs once the new bytes are on stable storage, just before the rename (or
    // the copy); an error ends the replacement with the target untouched.
    std::function<Result<void>()> before_rename;
};

[[nodiscard]] Result<void> replace_file_or_copy_into(const std::filesystem::path& target,
                                                     const std::filesystem::path& temp,
                                                     std::string_view bytes,
                                                     const ReplaceOptions& options);
[[nodiscard]] Result<void> replace_file_or_copy_into(const std::filesystem::path& target,
                                                     const std::filesystem::path& temp,
                                                     TextPieces pieces,
                                                     const ReplaceOptions& options);

// The file a symbolic link at `path` names, so that a replacement keeps the link
// a link; the path itself when it is no link or names nothing yet.
std::filesystem::path file_behind(const std::filesystem::path& path);

// Options that give a replacement of `target` the mode and owner the file has
// now, so that replacing it changes only its bytes; `mode` when there is no file.
ReplaceOptions keeping_shape_of(const std::filesystem::path& target, mode_t mode);

}  // namespace tamsel
