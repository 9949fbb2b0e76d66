/*
 * Gives out the helper path fixed at build time only after every level of it, from the root down,
 * passes an lstat check, and works out whether the running program's package is being removed.
 * built_write_helper_path feeds both trusted_write_helper and removal_flag_path. removal_places
 * gathers the running executable, the installed program path and the flag path, which
 * runs_installed and program_being_removed then compare.
 */
#include "platform/linux/hosts_write_helper.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <system_error>

namespace tamsel::platform::linux_desktop {

std::filesystem::path built_write_helper_path()
{
    return TAMSEL_WRITE_HELPER_PATH;
}

Result<void> check_root_owned_path(const std::filesystem::path& path)
{
    // A relative path would be resolved against the working directory, which this walk from the
    // root cannot follow.
    if (!path.is_absolute()) return fail("invalid", path.string() + ": not an absolute path");
    std::filesystem::path level = path.root_path();
    // lstat reports a link at any level instead of following it; mask 022 is the group and other
    // write bits, so mode 0755 passes and 0775 fails.
    auto check = [](const std::filesystem::path& at, bool last) -> Result<void> {
        struct stat info {};
        if (lstat(at.c_str(), &info) != 0) return fail(error_from_errno(at.string(), errno));
        if (S_ISLNK(info.st_mode)) return fail("invalid", at.string() + ": a symbolic link");
        if (info.st_uid != 0) return fail("invalid", at.string() + ": not owned by root");
        if ((info.st_mode & 022) != 0)
            return fail("invalid", at.string() + ": group or others may write it");
        // Only the last level must be a regular file with the owner's execute bit; every level
        // above it must be a directory.
        if (last && (!S_ISREG(info.st_mode) || (info.st_mode & 0100) == 0))
            return fail("invalid", at.string() + ": not an executable file");
        if (!last && !S_ISDIR(info.st_mode))
            return fail("invalid", at.string() + ": not a directory");
        return {};
    };
    if (auto root = check(level, false); !root) return root;
    const std::filesystem::path relative = path.relative_path();
    // For /usr/libexec/tamsel/x the levels checked are /, /usr, /usr/libexec and
    // /usr/libexec/tamsel, then x with last set.
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        // A "." or ".." part would make the walked levels differ from where the path really leads,
        // so it is refused rather than normalised.
        if (*part == "." || *part == "..")
            return fail("invalid", path.string() + ": not a plain path");
        level /= *part;
        if (auto ok = check(level, std::next(part) == relative.end()); !ok) return ok;
    }
    return {};
}

std::filesystem::path trusted_write_helper()
{
    const auto helper = built_write_helper_path();
    // Any failure yields an empty path; the reason is dropped, so callers test only for emptiness.
    return check_root_owned_path(helper) ? helper : std::filesystem::path();
}

std::filesystem::path removal_flag_path()
{
    return built_write_helper_path().parent_path() / "removing";
}

RemovalPlaces removal_places()
{
    std::error_code error;
    // On a read failure self stays empty, which runs_installed and program_being_removed both
    // treat as not running the installed program.
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self.clear();
    return RemovalPlaces{std::move(self), TAMSEL_INSTALLED_PROGRAM_PATH, removal_flag_path()};
}

namespace {

std::filesystem::path deleted_name(const std::filesystem::path& path)
{
    return path.string() + " (deleted)";
}

}  // namespace

bool runs_installed(const RemovalPlaces& places)
{
    // Once the running file is unlinked, /proc/self/exe names it with " (deleted)" appended, so
    // both spellings of the installed path count.
    return !places.self.empty() &&
           (places.self == places.installed || places.self == deleted_name(places.installed));
}

bool program_being_removed(const RemovalPlaces& places)
{
    std::error_code error;
    // An upgrade puts a new file at the path; a removal leaves none.
    if (places.self == deleted_name(places.installed))
        return !std::filesystem::exists(places.installed, error);
    // Only a program running the file still at the installed path consults the flag; exists() with
    // an error code answers false when it cannot tell.
    if (places.self.empty() || places.self != places.installed) return false;
    return std::filesystem::exists(places.flag, error);
}

bool program_being_removed()
{
    return program_being_removed(removal_places());
}

}  // namespace tamsel::platform::linux_desktop
