/*
 * Picks the per-user directory for files handed to privileged copies and writes such files into
 * it. The writer works in a fixed order. It first makes the directory chain, then opens the
 * directory itself without following a link, then checks its owner and narrows its mode. Only then
 * does it remove and create the file relative to that open descriptor. Every later step therefore
 * acts on the directory that was checked, not on whatever the path names by then.
 */
#include "platform/linux/private_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/file_replace.hpp"
#include "base/home_dir.hpp"
#include "base/unique_fd.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

// Makes `path` and its missing parents as directories of mode 0700.
Result<void> make_directories(const std::filesystem::path& path)
{
    if (path.empty() || path == path.root_path()) return {};
    // EEXIST counts as success even when the entry is not a directory; the O_DIRECTORY open in
    // write_private_file is what refuses that case.
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return {};
    // ENOENT means a parent is missing, so the parents are made by recursion and this one is tried
    // again. For example, a/b/c with only a present makes b, then c.
    if (errno != ENOENT) return fail(error_from_errno(path.string(), errno));
    auto parent = make_directories(path.parent_path());
    if (!parent) return parent;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(error_from_errno(path.string(), errno));
    return {};
}

}  // namespace

std::filesystem::path private_temp_dir()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return std::filesystem::path(runtime) / "tamsel";
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return std::filesystem::path(cache) / "tamsel";
    return home_dir().value_or("/") / ".cache" / "tamsel";
}

Result<void> write_private_file(const std::filesystem::path& directory, std::string_view name,
                                TextPieces text)
{
    auto made = make_directories(directory);
    if (!made) return made;
    UniqueFd dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return fail(error_from_errno(directory.string(), errno));
    struct stat info {};
    if (fstat(dir.get(), &info) != 0) return fail(error_from_errno(directory.string(), errno));
    if (info.st_uid != geteuid())
        return fail("io", directory.string() + ": directory belongs to another user");
    // Only group and other bits are checked; a directory found at 0755 is narrowed to 0700, while
    // 0700 is left as it is.
    if ((info.st_mode & 077) != 0 && fchmod(dir.get(), 0700) != 0)
        return fail(error_from_errno(directory.string(), errno));

    const std::string file_name(name);
    const std::string path = (directory / file_name).string();
    // Removing first lets the O_EXCL create below succeed where a file or link already held the
    // name. The write then goes into a new file, never through an old file or a link.
    if (unlinkat(dir.get(), file_name.c_str(), 0) != 0 && errno != ENOENT)
        return fail(error_from_errno(path, errno));
    UniqueFd file(openat(dir.get(), file_name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) return fail(error_from_errno(path, errno));
    return write_all(file.get(), path, text);
}

}  // namespace tamsel::platform::linux_desktop
