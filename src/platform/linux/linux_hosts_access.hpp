#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/hosts_access.hpp"
#include "platform/process_runner.hpp"
#include "platform/linux/hosts_write_lock.hpp"
#include "platform/linux/sudoers_rule.hpp"

namespace tamsel::platform::linux_desktop {

inline constexpr std::string_view SYSTEM_HOSTS_FILE = "/etc/hosts";

// The error code of a write that cannot happen at all: no trusted helper for
// the system's hosts file, or a file this user may not write.
inline constexpr std::string_view NO_WRITE_HELPER = "no_write_helper";

struct LinuxHostsPaths {
    std::filesystem::path hosts_file = SYSTEM_HOSTS_FILE;
    // This user's sudoers rule (sudoers_rule.hpp).
    std::filesystem::path rule_file = user_rule_file(RULE_DIR, getuid());
    // The helper's lock (hosts_write_lock.hpp), which the program running as
    // root holds too while it replaces the file itself.
    std::filesystem::path write_lock = HOSTS_WRITE_LOCK_FILE;
    // Holds tamsel_hosts_tmp, the new text handed to the helper; see
    // private_temp_dir().
    std::filesystem::path temp_dir;
    // Where systemd-resolved keeps its sockets; a flush is only asked for when
    // it exists.
    std::filesystem::path resolved_dir = "/run/systemd/resolve";
    // The socket of a running name service cache daemon; its hosts cache is
    // only invalidated when it exists.
    std::filesystem::path nscd_socket = "/run/nscd/socket";
    // The program's own privileged helper when it is trusted
    // (trusted_write_helper()); empty where there is none. It serves the
    // system's hosts file only.
    std::filesystem::path write_helper;
    // Asked before every write; true stops writing for good (the program is
    // being removed). None: always write.
    std::function<bool()> stop_writing;
};

// How the program reaches the hosts file.
enum class HostsPrivilege {
    // The program runs as root: it writes the file itself and needs no rule.
    Root,
    // Through the user's sudoers rule, installed behind one administrator
    // prompt at the first write.
    Rule,
    // No rule is installed or used: every write asks at the administrator prompt.
    PromptEachWrite,
};

// Root when the process runs as root, else the rule.
HostsPrivilege default_hosts_privilege();

// The system's paths with the user's private temporary directory, the trusted
// write helper, if any, and the removal of the program as what stops writing.
LinuxHostsPaths default_linux_hosts_paths();

// How each write goes:
// - As root the program replaces the file itself (base/file_rewrite.hpp: a link
//   stays a link, mode and owner stay), and the flushes run without sudo;
//   sudoers_rule_installed answers true, as nothing is left to install.
// - For the system's hosts file with the trusted helper, the new text is put in
//   the user's private temporary file and given to the helper as its standard
//   input, through programs run by absolute path with fixed argument vectors:
//     sudo -n <helper> write-hosts         (with the user's rule)
//     pkexec <helper> install-rule         (no rule yet: one prompt, then sudo)
//     pkexec <helper> write-hosts          (the rule's installation failed or
//                                           was refused, or PromptEachWrite:
//                                           one prompted write)
//     [sudo -n] resolvectl flush-caches; [sudo -n] nscd -i hosts
//   pkexec runs with --disable-internal-agent and its outcome is told apart by
//   pkexec_outcome(): a prompt nobody could show (no pkexec, no agent) fails the
//   write with PROMPT_UNAVAILABLE and asks nothing more; the user's "no" to a
//   prompt is PROMPT_CANCELLED. Once the rule was refused, the later writes of
//   the run ask for themselves only, until install_sudoers_rule is asked again.
//   The helper's status 3 (the lines outside the sections changed) is
//   HOSTS_CHANGED.
// - Otherwise (no trusted helper, or another file than /etc/hosts) the program
//   writes the file itself when it may, as root would; when it may not, every
//   write fails with NO_WRITE_HELPER and a message that says what to install.
//   No prompt runs: only the trusted helper is ever run as root.
// `user` is the user's name (sudoers_user_name()).
// Requires: `runner` outlives the returned object.
std::unique_ptr<HostsAccess> make_linux_hosts_access(
    ProcessRunner& runner, LinuxHostsPaths paths, std::string user,
    HostsPrivilege privilege = HostsPrivilege::Rule);

}  // namespace tamsel::platform::linux_desktop
