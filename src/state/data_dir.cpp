/*
 * Creates the data directory and any missing parents, and narrows an existing one to owner-only
 * access. Failures carry the errno and the path.
 */
#include "state/data_dir.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "base/log.hpp"

namespace tamsel::state {

Result<void> make_data_dir(const std::filesystem::path& dir)
{
    // Ends the climb up the parents. For a relative "a/b" the chain is "a/b", then "a", then "",
    // which stops here.
    if (dir.empty() || dir == dir.root_path()) return {};
    if (::mkdir(dir.c_str(), DATA_DIR_MODE) == 0 || errno == EEXIST) return {};
    if (errno != ENOENT) return fail(error_from_errno(dir.string(), errno));
    // Only ENOENT (a missing parent) leads here: the parents are made first, then this directory
    // is tried again.
    if (auto parent = make_data_dir(dir.parent_path()); !parent) return parent;
    if (::mkdir(dir.c_str(), DATA_DIR_MODE) != 0 && errno != EEXIST)
        return fail(error_from_errno(dir.string(), errno));
    return {};
}

Result<void> narrow_data_dir(const std::filesystem::path& dir)
{
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) return fail(error_from_errno(dir.string(), errno));
    const mode_t mode = info.st_mode & 07777;
    // Only the group and other bits matter: 0755 gives 055 and is narrowed to 0700, while 0700
    // gives 0 and is left alone.
    if ((mode & 077) == 0) return {};
    if (::chmod(dir.c_str(), DATA_DIR_MODE) != 0)
        return fail(error_from_errno(dir.string(), errno));
    log::warn(log::TARGET_STORE, "data directory {} was open to other users (mode {:o}); now {:o}",
              dir.string(), mode, DATA_DIR_MODE);
    return {};
}

}  // namespace tamsel::state
