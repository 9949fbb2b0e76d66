#include "platform/linux/hosts_write_helper.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/file_replace.hpp"
#include "platform/linux/linux_hosts_access.hpp"
#include "platform/linux/sudoers_rule.hpp"

namespace tamsel::platform {

namespace {

constexpr const char* VISUDO = "/usr/sbin/visudo";

Result<std::string> user_name_of(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    if (!entry) return fail("invalid", fmt::format("no user has the id {}", uid));
    return std::string(entry->pw_name);
}

// The directory of the caller's file must be the caller's alone, so that what
// the file holds later (the rule names its path) stays in the caller's hands.
Result<void> check_callers_directory(const std::filesystem::path& dir, uid_t caller)
{
    struct stat info {};
    if (lstat(dir.c_str(), &info) != 0) return fail(error_from_errno(dir.string(), errno));
    if (!S_ISDIR(info.st_mode) || info.st_uid != caller || (info.st_mode & 022) != 0)
        return fail("invalid", dir.string() + ": not a directory of the caller's own");
    return {};
}

// The bytes of the caller's file: opened without following a link, and only
// when it is a regular file the caller owns.
Result<std::string> read_callers_file(const std::filesystem::path& file, uid_t caller)
{
    if (!file.is_absolute()) return fail("invalid", file.string() + ": a relative path");
    auto dir = check_callers_directory(file.parent_path(), caller);
    if (!dir) return fail(dir.error());
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(error_from_errno(file.string(), errno));
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != caller) {
        close(fd);
        return fail("invalid", file.string() + ": not a file of the caller's own");
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return fail(error_from_errno(file.string(), error));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return bytes;
}

// Written as the program writes it when it runs as root: a link at the path
// stays a link, and the file behind it keeps its mode and owner. The caller
// checked the file just before it asked; a change made after that is still
// noticed up to the rename.
Result<void> write_hosts(ProcessRunner& runner, const std::filesystem::path& temp, uid_t caller,
                         const WriteHelperTargets& targets)
{
    auto bytes = read_callers_file(temp, caller);
    if (!bytes) return fail(bytes.error());
    LinuxHostsPaths paths;
    paths.hosts_file = targets.hosts_file;
    paths.rule_file = targets.rule_file;
    const auto as_root = make_linux_hosts_access(runner, paths, "root", HostsPrivilege::Root);
    auto read = as_root->read_hosts_file_in_pieces([](std::string_view) { return true; });
    if (!read) return fail(read.error());
    return as_root->write_hosts_file(*bytes, *read);
}

// The rule goes in under a name sudo skips (it has a dot), is checked there, and
// one rename makes it the rule: a rule that does not pass visudo never reaches
// the name sudo reads, where it would stop sudo for everyone.
Result<void> install_rule(ProcessRunner& runner, const std::filesystem::path& temp, uid_t caller,
                          const WriteHelperTargets& targets)
{
    if (!temp.is_absolute()) return fail("invalid", temp.string() + ": a relative path");
    auto dir = check_callers_directory(temp.parent_path(), caller);
    if (!dir) return dir;
    auto user = user_name_of(caller);
    if (!user) return fail(user.error());
    auto line = sudoers_helper_rule_line(*user, targets.helper, WRITE_HELPER_WRITE_HOSTS, temp);
    if (!line) return fail(line.error());
    const auto staged =
        targets.rule_file.parent_path() / ("." + targets.rule_file.filename().string() + ".new");
    auto written = write_fresh_file(staged, *line, 0440);
    if (!written) return written;
    auto check = runner.run({VISUDO, "-c", "-q", "-f", staged.string()});
    if (!check || !check->success()) {
        std::error_code ignored;
        std::filesystem::remove(staged, ignored);
        return fail("invalid", "the rule did not pass visudo: " +
                                   (check ? check->error_text : check.error().text()));
    }
    if (rename(staged.c_str(), targets.rule_file.c_str()) != 0) {
        const int error = errno;
        std::error_code ignored;
        std::filesystem::remove(staged, ignored);
        return fail(error_from_errno(targets.rule_file.string(), error));
    }
    return sync_directory(targets.rule_file.parent_path());
}

}  // namespace

int run_hosts_write_helper(ProcessRunner& runner, const std::vector<std::string>& args,
                           uid_t caller, const WriteHelperTargets& targets)
{
    if (args.size() != 2 ||
        (args[0] != WRITE_HELPER_INSTALL_RULE && args[0] != WRITE_HELPER_WRITE_HOSTS)) {
        std::fprintf(stderr, "usage: tamsel-hosts-write install-rule|write-hosts TEMP\n");
        return 2;
    }
    const std::filesystem::path temp = args[1];
    auto done = args[0] == WRITE_HELPER_WRITE_HOSTS ? write_hosts(runner, temp, caller, targets)
                                                    : install_rule(runner, temp, caller, targets);
    if (!done) {
        std::fprintf(stderr, "tamsel-hosts-write: %s\n", done.error().text().c_str());
        return 1;
    }
    return 0;
}

std::filesystem::path installed_hosts_write_helper()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const auto helper = self.parent_path().parent_path() / WRITE_HELPER_FROM_PREFIX;
    return access(helper.c_str(), X_OK) == 0 ? helper : std::filesystem::path();
}

}  // namespace tamsel::platform
