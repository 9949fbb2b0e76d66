#pragma once

// tamsel-hosts-write's command (platform/linux/hosts_write_helper.hpp): what
// the helper does as root for the user who ran it through pkexec or sudo.
// Everything that user's processes control is taken as hostile: the text on
// standard input (its size, its kind of file, its lines), the user's id.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/hosts_write_lock.hpp"
#include "platform/process_runner.hpp"

namespace tamsel {

// The largest hosts text the helper reads: far above a file of a million
// blocked names (about 30 MB).
inline constexpr size_t HOSTS_TEXT_LIMIT = size_t{128} << 20;

// The helper's exit statuses.
inline constexpr int HELPER_DONE = 0;
inline constexpr int HELPER_REFUSED = 1;
inline constexpr int HELPER_USAGE = 2;
// The lines outside the sections are not the file's: it changed since the
// caller read it (or the text was made to change them); nothing was written.
inline constexpr int HELPER_HOSTS_CHANGED = 3;

// What the helper may write and the helper path its rule names; tests point
// these into a scratch directory.
struct WriteHelperTargets {
    std::filesystem::path hosts_file = "/etc/hosts";
    std::filesystem::path rule_dir = "/etc/sudoers.d";
    std::filesystem::path helper;
    // The lock that lets one run at a time write (platform/linux/hosts_write_lock.hpp).
    std::filesystem::path lock_file = platform::linux_desktop::HOSTS_WRITE_LOCK_FILE;
    // How long a pipe at standard input may take to bring the whole text.
    std::chrono::milliseconds input_deadline{30000};
    // How long a run waits for the lock before it gives up, writing nothing.
    std::chrono::milliseconds lock_deadline = platform::linux_desktop::HOSTS_WRITE_LOCK_WAIT;
};

// The user who ran the helper, from the environment: sudo's SUDO_UID when sudo
// ran it (sudo always sets it, and pkexec clears the environment), else
// pkexec's PKEXEC_UID; none when neither holds a plain decimal number.
std::optional<uid_t> helper_caller(const char* sudo_uid, const char* pkexec_uid);

// Runs the command line `args` (without the program's name) for `caller`, with
// the new hosts text of write-hosts read from `input_fd`: a regular file of at
// most HOSTS_TEXT_LIMIT bytes, or a pipe that brings at most that within the
// deadline. The text is refused unless its lines outside the managed sections
// are the current file's and its managed lines are marker lines or blocked
// names (engine/hosts_change_check.hpp); what is written is the current file's
// outside lines and the new managed lines, by the one rewrite that keeps a link,
// the mode and the owner (base/file_rewrite.hpp). install-rule writes
// <rule_dir>/tamsel-<caller> after visudo passed it under a name sudo skips.
// Both hold the lock at `lock_file` while they read and replace the files (not
// while the text arrives), and a run that cannot have it within the lock
// deadline writes nothing and is refused. Says what failed on stderr and
// answers one of the exit statuses above.
int run_hosts_write_helper(platform::ProcessRunner& runner, const std::vector<std::string>& args,
                           uid_t caller, int input_fd, const WriteHelperTargets& targets);

}  // namespace tamsel
