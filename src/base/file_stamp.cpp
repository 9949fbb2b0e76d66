/*
 * Fills FileStamp values from stat data, with the modification time in nanoseconds.
 */
#include "base/file_stamp.hpp"

#include <cerrno>

namespace tamsel {

FileStamp stamp_of(const struct stat& info)
{
    // A time of 2 s and 5 ns becomes 2000000005.
    return FileStamp{
        true, info.st_dev, info.st_ino, info.st_size,
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

Result<FileStamp> stamp_of_path(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return stamp_of(info);
    // ENOENT gives the default stamp, with exists false.
    if (errno == ENOENT) return FileStamp{};
    return fail(error_from_errno(path.string(), errno));
}

}  // namespace tamsel
