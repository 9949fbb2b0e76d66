#include "hosts_write_command.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "base/file_replace.hpp"
#include "base/file_rewrite.hpp"
#include "base/file_stamp.hpp"
#include "base/unique_fd.hpp"
#include "engine/hosts_change_check.hpp"
#include "platform/linux/hosts_write_helper.hpp"
#include "platform/linux/hosts_write_lock.hpp"
#include "platform/linux/sudoers_rule.hpp"

namespace tamsel {

namespace {

constexpr const char* VISUDO = "/usr/sbin/visudo";

Error too_large(std::string_view what)
{
    return Error{"invalid", fmt::format("{} is larger than {} MiB", what, HOSTS_TEXT_LIMIT >> 20)};
}

// At most `limit` bytes from a regular file, or from a pipe or FIFO (read
// without blocking, waiting at most until `deadline` for the writer). Any other
// kind of file is refused, so that neither a device nor a FIFO without a writer
// can keep the helper reading.
Result<std::string> read_bounded(int fd, std::string_view what, size_t limit,
                                 std::chrono::steady_clock::time_point deadline,
                                 struct stat* seen = nullptr)
{
    struct stat info {};
    if (fstat(fd, &info) != 0) return fail(error_from_errno(std::string(what), errno));
    if (seen) *seen = info;
    const bool regular = S_ISREG(info.st_mode);
    if (!regular && !S_ISFIFO(info.st_mode))
        return fail("invalid", fmt::format("{} is neither a file nor a pipe", what));
    if (regular && static_cast<uint64_t>(info.st_size) > limit) return fail(too_large(what));
    if (!regular) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
            return fail(error_from_errno(std::string(what), errno));
    }
    std::string bytes;
    bytes.reserve(regular ? static_cast<size_t>(info.st_size) : 0);
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (bytes.size() + static_cast<size_t>(n) > limit) return fail(too_large(what));
            bytes.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return bytes;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return fail(error_from_errno(std::string(what), errno));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return fail("invalid", fmt::format("{} did not end in time", what));
        pollfd wait{fd, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return fail(error_from_errno(std::string(what), errno));
    }
}

// The current hosts file (behind a link at its path) and its stamp; a missing
// file is empty.
Result<std::string> read_current_hosts(const std::filesystem::path& hosts, FileStamp& stamp)
{
    UniqueFd fd(open(hosts.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno != ENOENT) return fail(error_from_errno(hosts.string(), errno));
        stamp = FileStamp{};
        return std::string();
    }
    struct stat info {};
    auto text = read_bounded(fd.get(), hosts.string(), HOSTS_TEXT_LIMIT,
                             std::chrono::steady_clock::now(), &info);
    if (!text) return text;
    if (!S_ISREG(info.st_mode)) return fail("invalid", hosts.string() + ": not a regular file");
    stamp = stamp_of(info);
    return text;
}

int write_hosts(uid_t caller, int input_fd, const WriteHelperTargets& targets)
{
    auto proposed = read_bounded(input_fd, "the new hosts text", HOSTS_TEXT_LIMIT,
                                 std::chrono::steady_clock::now() + targets.input_deadline);
    if (!proposed) {
        std::fprintf(stderr, "tamsel-hosts-write: %s\n", proposed.error().text().c_str());
        return HELPER_REFUSED;
    }
    // From here to the rename no other run reads or writes the file, nor the
    // new file staged beside it under its one name.
    auto lock = platform::linux_desktop::lock_hosts_writes(targets.lock_file, targets.lock_deadline);
    if (!lock) {
        std::fprintf(stderr, "tamsel-hosts-write: nothing was written: %s\n",
                     lock.error().text().c_str());
        return HELPER_REFUSED;
    }
    FileStamp stamp;
    auto current = read_current_hosts(targets.hosts_file, stamp);
    if (!current) {
        std::fprintf(stderr, "tamsel-hosts-write: %s\n", current.error().text().c_str());
        return HELPER_REFUSED;
    }
    // The caller's own sections may change; other users' are lines of the file.
    auto text = engine::checked_hosts_change(*current, *proposed, static_cast<uint32_t>(caller));
    proposed = std::string();
    if (text) {
        auto written = rewrite_file(targets.hosts_file, *text, &stamp);
        if (written) return HELPER_DONE;
        text = fail(written.error());
    }
    std::fprintf(stderr, "tamsel-hosts-write: nothing was written: %s\n",
                 text.error().text().c_str());
    return text.error().code == FILE_CHANGED_SINCE_READ ||
                   text.error().code == engine::OUTSIDE_LINES_DIFFER
               ? HELPER_HOSTS_CHANGED
               : HELPER_REFUSED;
}

Result<std::string> user_name_of(uid_t uid)
{
    const passwd* entry = getpwuid(uid);
    if (!entry) return fail("invalid", fmt::format("no user has the id {}", uid));
    return std::string(entry->pw_name);
}

// The rule goes in under a name sudo skips (it has a dot), is checked there, and
// one rename makes it the rule: a rule that does not pass visudo never reaches
// a name sudo reads, where it would stop sudo for everyone.
Result<void> install_rule(platform::ProcessRunner& runner, uid_t caller,
                          const WriteHelperTargets& targets)
{
    auto user = user_name_of(caller);
    if (!user) return fail(user.error());
    // Two runs for one user would share the staged name.
    auto lock = platform::linux_desktop::lock_hosts_writes(targets.lock_file, targets.lock_deadline);
    if (!lock) return fail(lock.error());
    auto line = platform::linux_desktop::sudoers_helper_rule_line(*user, targets.helper);
    if (!line) return fail(line.error());
    const auto rule_file = platform::linux_desktop::user_rule_file(targets.rule_dir, caller);
    const auto staged = targets.rule_dir / ("." + rule_file.filename().string() + ".new");
    auto written = write_fresh_file(staged, *line, 0440);
    if (!written) return written;
    auto check = runner.run({VISUDO, "-c", "-q", "-f", staged.string()});
    if (!check || !check->success()) {
        std::error_code ignored;
        std::filesystem::remove(staged, ignored);
        return fail("invalid", "the rule did not pass visudo: " +
                                   (check ? check->error_text : check.error().text()));
    }
    if (rename(staged.c_str(), rule_file.c_str()) != 0) {
        const int error = errno;
        std::error_code ignored;
        std::filesystem::remove(staged, ignored);
        return fail(error_from_errno(rule_file.string(), error));
    }
    return sync_directory(targets.rule_dir);
}

}  // namespace

std::optional<uid_t> helper_caller(const char* sudo_uid, const char* pkexec_uid)
{
    const char* caller = sudo_uid ? sudo_uid : pkexec_uid;
    if (!caller || *caller == '\0') return std::nullopt;
    uint64_t value = 0;
    for (const char* c = caller; *c; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        if (value > 0xFFFFFFFEu) return std::nullopt;  // (uid_t)-1 is no user
    }
    return static_cast<uid_t>(value);
}

int run_hosts_write_helper(platform::ProcessRunner& runner, const std::vector<std::string>& args,
                           uid_t caller, int input_fd, const WriteHelperTargets& targets)
{
    if (args.size() != 1 || (args[0] != platform::linux_desktop::WRITE_HELPER_INSTALL_RULE &&
                             args[0] != platform::linux_desktop::WRITE_HELPER_WRITE_HOSTS)) {
        std::fprintf(stderr,
                     "usage: tamsel-hosts-write write-hosts < NEW-HOSTS-TEXT\n"
                     "       tamsel-hosts-write install-rule\n");
        return HELPER_USAGE;
    }
    if (args[0] == platform::linux_desktop::WRITE_HELPER_WRITE_HOSTS)
        return write_hosts(caller, input_fd, targets);
    auto installed = install_rule(runner, caller, targets);
    if (!installed) {
        std::fprintf(stderr, "tamsel-hosts-write: %s\n", installed.error().text().c_str());
        return HELPER_REFUSED;
    }
    return HELPER_DONE;
}

}  // namespace tamsel
