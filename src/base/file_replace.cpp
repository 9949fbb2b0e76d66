/*
 * Writes files so that a target holds either its old bytes or its new ones. write_shaped_file
 * makes a fresh temporary file, fills it through write_all, sets its mode and owner, flushes and
 * closes it, and removes it again on any failure; the replace functions then rename it over the
 * target and flush the directory. replace_file_or_copy_into runs an optional check before the
 * rename and, only when the rename answers EBUSY, copies the bytes into the target itself.
 */
#include "base/file_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "base/try.hpp"

namespace tamsel {

std::filesystem::path directory_of(const std::filesystem::path& path)
{
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

Result<UniqueFd> open_fresh_file(const std::filesystem::path& path, mode_t mode)
{
    // O_EXCL with O_NOFOLLOW: any entry at the name, a link included, makes the
    // open fail instead of writing through it. It is then removed and the file
    // made once more; a link planted again in between fails the write.
    for (bool first = true;; first = false) {
        UniqueFd fd(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd) return fd;
        // Only the first EEXIST leads to a removal and a second try; any other error, or EEXIST
        // again on the second pass, ends the call.
        if (errno != EEXIST || !first) return fail(error_from_errno(path.string(), errno));
        // ENOENT is passed over: the entry went away between the failed open and the unlink, and
        // the next pass creates the file.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return fail(error_from_errno(path.string(), errno));
    }
}

Result<void> write_all(int fd, std::string_view context, std::string_view bytes)
{
    return write_all(fd, context, TextPieces(&bytes, 1));
}

Result<void> write_all(int fd, std::string_view context, TextPieces pieces)
{
    // Where the writing stands: piece `at`, of which `done` bytes are written.
    size_t at = 0;
    size_t done = 0;
    for (;;) {
        // At most 64 pieces go into one writev call; a text of more pieces, or a short write,
        // takes further passes of the loop.
        std::array<iovec, 64> batch{};
        size_t count = 0;
        for (size_t i = at; i < pieces.size() && count < batch.size(); ++i) {
            const std::string_view rest = pieces[i].substr(i == at ? done : 0);
            if (rest.empty()) continue;
            batch[count++] = {const_cast<char*>(rest.data()), rest.size()};
        }
        // Empty pieces never reach writev, so an empty batch means every byte is written; an empty
        // or all-empty text returns success without any write.
        if (count == 0) return {};
        const ssize_t n = ::writev(fd, batch.data(), static_cast<int>(count));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(error_from_errno(context, errno));
        }
        // A write may stop anywhere, in the middle of a piece too.
        size_t written = static_cast<size_t>(n);
        // Advances the position by the bytes written. With pieces "ab" and "cde" and a write of 3,
        // piece 0 is used up with 1 left over, so at becomes 1 and done becomes 1, and the next
        // batch starts with "de".
        while (at < pieces.size()) {
            const size_t left = pieces[at].size() - done;
            if (written < left) {
                done += written;
                break;
            }
            written -= left;
            ++at;
            done = 0;
        }
    }
}

Result<void> sync_directory(const std::filesystem::path& dir)
{
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return fail(error_from_errno(dir.string(), errno));
    if (::fsync(fd.get()) != 0) return fail(error_from_errno(dir.string(), errno));
    return {};
}

namespace {

Result<void> write_shaped_file(const std::filesystem::path& path, TextPieces bytes,
                               const ReplaceOptions& shape)
{
    UniqueFd file = TAMSEL_TRY(open_fresh_file(path, shape.mode));
    const int fd = file.get();
    auto written = write_all(fd, path.string(), bytes);
    // The mode given to open is cut by the umask; fchmod sets it exactly.
    if (written && ::fchmod(fd, shape.mode) != 0)
        written = fail(error_from_errno(path.string(), errno));
    // Only a privileged writer may give a file away; any other keeps its own.
    if (written && shape.owner && ::fchown(fd, shape.owner->first, shape.owner->second) != 0 &&
        errno != EPERM)
        written = fail(error_from_errno(path.string(), errno));
    // The bytes must be on stable storage before a rename makes them the target.
    if (written && ::fsync(fd) != 0) written = fail(error_from_errno(path.string(), errno));
    if (!file.close() && written) written = fail(error_from_errno(path.string(), errno));
    // Every failing step ends here, so the half-made file is removed whatever went wrong.
    if (!written) ::unlink(path.c_str());
    return written;
}

}  // namespace

Result<void> write_fresh_file(const std::filesystem::path& path, std::string_view bytes,
                              mode_t mode)
{
    ReplaceOptions shape;
    shape.mode = mode;
    return write_shaped_file(path, TextPieces(&bytes, 1), shape);
}

Result<void> replace_file(const std::filesystem::path& target, const std::filesystem::path& temp,
                          std::string_view bytes, mode_t mode)
{
    auto written = write_fresh_file(temp, bytes, mode);
    if (!written) return written;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        auto error = error_from_errno(target.string(), errno);
        ::unlink(temp.c_str());
        return fail(std::move(error));
    }
    // The target has already been replaced when this runs; a directory flush that fails is still
    // returned as the call's error.
    return sync_directory(directory_of(target));
}

namespace {

Result<void> copy_into(const std::filesystem::path& target, TextPieces bytes)
{
    // Without waiting: a FIFO at the path must not hold the writer for ever.
    UniqueFd file(::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // O_TRUNC empties the target at open, before any byte is written; O_NOFOLLOW makes a link at
    // the name fail the open.
    if (!file) return fail(error_from_errno(target.string(), errno));
    auto written = write_all(file.get(), target.string(), bytes);
    if (written && ::fsync(file.get()) != 0)
        written = fail(error_from_errno(target.string(), errno));
    if (!file.close() && written) written = fail(error_from_errno(target.string(), errno));
    return written;
}

}  // namespace

Result<void> replace_file_or_copy_into(const std::filesystem::path& target,
                                       const std::filesystem::path& temp, std::string_view bytes,
                                       mode_t mode)
{
    ReplaceOptions options;
    options.mode = mode;
    return replace_file_or_copy_into(target, temp, bytes, options);
}

Result<void> replace_file_or_copy_into(const std::filesystem::path& target,
                                       const std::filesystem::path& temp, std::string_view bytes,
                                       const ReplaceOptions& options)
{
    return replace_file_or_copy_into(target, temp, TextPieces(&bytes, 1), options);
}

Result<void> replace_file_or_copy_into(const std::filesystem::path& target,
                                       const std::filesystem::path& temp, TextPieces bytes,
                                       const ReplaceOptions& options)
{
    auto written = write_shaped_file(temp, bytes, options);
    if (!written) return written;
    if (options.before_rename) {
        // On the hook's error the temporary file is removed and that error is returned unchanged.
        if (auto looked = options.before_rename(); !looked) {
            ::unlink(temp.c_str());
            return looked;
        }
    }
    if (::rename(temp.c_str(), target.c_str()) == 0) return sync_directory(directory_of(target));
    const int rename_errno = errno;
    // Only EBUSY leads to the copy, which writes the same bytes from memory rather than from the
    // temporary file.
    auto copied = rename_errno == EBUSY ? copy_into(target, bytes)
                                        : fail(error_from_errno(target.string(), rename_errno));
    ::unlink(temp.c_str());  // best effort: the next write replaces it anyway
    return copied;
}

std::filesystem::path file_behind(const std::filesystem::path& path)
{
    std::error_code ec;
    auto real = std::filesystem::canonical(path, ec);
    // canonical resolves every link and relative part but fails on a path that names nothing, so
    // such a path comes back unchanged.
    return ec ? path : real;
}

ReplaceOptions keeping_shape_of(const std::filesystem::path& target, mode_t mode)
{
    ReplaceOptions options;
    options.mode = mode;
    struct stat info {};
    // stat follows links; on any failure, not only a missing file, the given mode stays and no
    // owner is set.
    if (::stat(target.c_str(), &info) == 0) {
        options.mode = info.st_mode & 07777;
        options.owner = std::make_pair(info.st_uid, info.st_gid);
    }
    return options;
}

}  // namespace tamsel
