#include "base/unique_fd.hpp"

#include <unistd.h>

namespace tamsel {

void UniqueFd::reset(int fd)
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool UniqueFd::close()
{
    if (fd_ < 0) return true;
    // Linux frees the descriptor even when close fails: never retried.
    return ::close(release()) == 0;
}

}  // namespace tamsel
