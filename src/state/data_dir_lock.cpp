#include "state/data_dir_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "base/file_replace.hpp"
#include "base/text_case.hpp"
#include "base/unique_fd.hpp"
#include "state/data_dir.hpp"

namespace tamsel::state {

namespace {

constexpr const char* LOCK_FILE = "tamsel.lock";

// What the holder wrote: its process id, or a question mark when the file
// holds none yet (the holder is between its lock and its write).
std::string holder_of(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string_view pid = n > 0 ? trim_space(std::string_view(text, static_cast<size_t>(n))) : "";
    return pid.empty() ? "?" : std::string(pid);
}

}  // namespace

Result<std::unique_ptr<DataDirLock>> DataDirLock::take(const std::filesystem::path& dir)
{
    const auto path = dir / LOCK_FILE;
    // The lock lives on the open file, not on the name: the file stays in place
    // between runs and is never replaced.
    UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, DATA_FILE_MODE));
    if (!file) return fail(error_from_errno(path.string(), errno));
    const int fd = file.get();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return fail(error_from_errno(path.string(), errno));
        return fail(
            std::string(DATA_DIR_IN_USE),
            dir.string() + " is in use by another running Tamsel (process " + holder_of(fd) + ")");
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || !write_all(fd, path.string(), pid))
        return fail(error_from_errno(path.string(), errno));
    return std::unique_ptr<DataDirLock>(new DataDirLock(std::move(file)));
}

}  // namespace tamsel::state
