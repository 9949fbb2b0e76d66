#include "base/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/unique_fd.hpp"

namespace tamsel {

namespace {

// Opens without waiting (a FIFO with no writer would block open itself) and
// keeps the descriptor only for a regular file.
Result<UniqueFd> open_regular_file(const std::filesystem::path& path, struct stat& info)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd && errno == ENOENT) return fail(std::string(FILE_NOT_FOUND), path.string());
    if (!fd) return fail(error_from_errno(path.string(), errno));
    if (::fstat(fd.get(), &info) != 0) return fail(error_from_errno(path.string(), errno));
    if (!S_ISREG(info.st_mode)) return fail("io", path.string() + ": not a regular file");
    return fd;
}

// Reads the file at `path` to its end into the buffer `room(n)` answers: room
// for at least n bytes holding the bytes read so far. Answers how many were read.
template <typename Room>
Result<size_t> read_to_end(const std::filesystem::path& path, Room&& room)
{
    struct stat st {};
    auto opened = open_regular_file(path, st);
    if (!opened) return fail(std::move(opened).error());
    const int fd = opened->get();
    // Sized from the file, grown only when the file grew meanwhile; one byte
    // more, so that a read meeting the end tells it.
    size_t capacity = (st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0) + 1;
    char* buffer = room(capacity);
    size_t filled = 0;
    for (;;) {
        if (filled == capacity) {
            capacity *= 2;
            buffer = room(capacity);
        }
        const ssize_t n = ::read(fd, buffer + filled, capacity - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(error_from_errno(path.string(), errno));
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return filled;
}

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path, std::string buffer)
{
    // Read straight into the string.
    auto filled = read_to_end(path, [&buffer](size_t capacity) {
        buffer.resize(capacity);
        return buffer.data();
    });
    if (!filled) return fail(std::move(filled).error());
    buffer.resize(*filled);
    return buffer;
}

Result<PaddedBytes> read_whole_file_padded(const std::filesystem::path& path, size_t padding)
{
    PaddedBytes bytes;
    size_t held = 0;
    // A fresh mapping reads as zeros: the padding needs no clearing.
    auto filled = read_to_end(path, [&](size_t capacity) {
        LargeBuffer larger(capacity + padding);
        if (held > 0) std::memcpy(larger.data(), bytes.buffer.data(), held);
        bytes.buffer = std::move(larger);
        held = capacity;
        return bytes.buffer.data();
    });
    if (!filled) return fail(std::move(filled).error());
    bytes.size = *filled;
    return bytes;
}

Result<FileStamp> read_file_in_pieces(const std::filesystem::path& path,
                                      const std::function<bool(std::string_view)>& take)
{
    constexpr size_t PIECE = 64 * 1024;
    struct stat info {};
    auto opened = open_regular_file(path, info);
    if (!opened) return fail(std::move(opened).error());
    const int fd = opened->get();
    off_t handed = 0;
    const auto buffer = std::make_unique_for_overwrite<char[]>(PIECE);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), PIECE);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(error_from_errno(path.string(), errno));
        }
        if (n == 0) break;
        handed += n;
        if (!take(std::string_view(buffer.get(), static_cast<size_t>(n)))) break;
    }
    // Taken after the last read: a write that came after it changes the time or
    // the size, one that came before it made the size differ from what was read.
    if (::fstat(fd, &info) != 0) return fail(error_from_errno(path.string(), errno));
    FileStamp stamp = stamp_of(info);
    stamp.size = handed;
    return stamp;
}

}  // namespace tamsel
