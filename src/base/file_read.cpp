#include "base/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace tamsel {

Result<std::string> read_whole_file(const std::filesystem::path& path, std::string buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return fail(std::string(FILE_NOT_FOUND), path.string());
    if (fd < 0) return fail(error_from_errno(path.string(), errno));
    // Read straight into the string: sized from the file, grown only when the
    // file grew meanwhile.
    struct stat st {};
    size_t size = 0;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) size = static_cast<size_t>(st.st_size);
    buffer.resize(size + 1);
    size_t filled = 0;
    for (;;) {
        if (filled == buffer.size()) buffer.resize(buffer.size() * 2);
        const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            auto error = error_from_errno(path.string(), errno);
            ::close(fd);
            return fail(std::move(error));
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    buffer.resize(filled);
    return buffer;
}

Result<void> read_file_in_pieces(const std::filesystem::path& path,
                                 const std::function<bool(std::string_view)>& take)
{
    constexpr size_t PIECE = 64 * 1024;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return fail(std::string(FILE_NOT_FOUND), path.string());
    if (fd < 0) return fail(error_from_errno(path.string(), errno));
    const auto buffer = std::make_unique_for_overwrite<char[]>(PIECE);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), PIECE);
        if (n < 0) {
            if (errno == EINTR) continue;
            auto error = error_from_errno(path.string(), errno);
            ::close(fd);
            return fail(std::move(error));
        }
        if (n == 0 || !take(std::string_view(buffer.get(), static_cast<size_t>(n)))) break;
    }
    ::close(fd);
    return {};
}

}  // namespace tamsel
