/*
 * Opens the lock file, refuses it unless fstat shows a regular file of one link owned by this user
 * and private to it, then retries a non-blocking flock with a growing pause until the deadline,
 * returning the descriptor that holds the lock.
 */
#include "platform/linux/hosts_write_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace tamsel::platform::linux_desktop {

Result<UniqueFd> lock_hosts_writes(const std::filesystem::path& path,
                                   std::chrono::milliseconds deadline)
{
    // Without following a link, and without waiting on a FIFO.
    UniqueFd fd(::open(path.c_str(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    // O_NOFOLLOW makes open fail when the last component is a symbolic link, and that failure is
    // reported here.
    if (!fd) return fail(error_from_errno(path.string(), errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(error_from_errno(path.string(), errno));
    // Anyone who may open the file may also take its lock and keep it.
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0)
        return fail("invalid", path.string() + ": not a lock file of the helper's own");
    const auto until = std::chrono::steady_clock::now() + deadline;
    auto pause = std::chrono::milliseconds(1);
    // The pause doubles from 1 ms up to a cap of 50 ms (1, 2, 4, 8, 16, 32, 50, 50…), and each
    // sleep is cut to the time left, so the wait ends at the deadline.
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return fail(error_from_errno(path.string(), errno));
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return fail(std::string(HOSTS_WRITE_BUSY),
                        "another write of the hosts file is still under way");
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, until - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    // Closing the returned descriptor releases the lock.
    return fd;
}

}  // namespace tamsel::platform::linux_desktop
