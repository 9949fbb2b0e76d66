#pragma once

// The floor any durable save pays: write the bytes to a temporary file, fsync it,
// rename it over the target and fsync the directory. Plain system calls, so that a
// benchmark can set the program's save beside it in the same run.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace tamsel::bench {

inline void plain_durable_write(const std::filesystem::path& dir, std::string_view bytes)
{
    const auto temp = (dir / "plain.tmp").string();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n <= 0) break;
        off += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), (dir / "plain.json").c_str());
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return;
    ::fsync(dir_fd);
    ::close(dir_fd);
}

}  // namespace tamsel::bench
