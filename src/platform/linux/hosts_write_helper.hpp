#pragma once

// The program's own privileged helper for the hosts file. Run as root through
// pkexec, it is what the program's polkit actions name, so the administrator
// prompt is Tamsel's and says what is asked, and no other program's request
// shares it. It writes only the system's hosts file and the program's sudoers
// rule, from a file of the user who asked (pkexec's PKEXEC_UID), and builds the
// rule itself rather than taking one.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_runner.hpp"

namespace tamsel::platform {

inline constexpr std::string_view WRITE_HELPER_INSTALL_RULE = "install-rule";
inline constexpr std::string_view WRITE_HELPER_WRITE_HOSTS = "write-hosts";

// Where the helper is installed, relative to the directory above the program's.
inline constexpr std::string_view WRITE_HELPER_FROM_PREFIX = "libexec/tamsel/tamsel-hosts-write";

// What the helper may write, and the helper's own path that its rule names;
// tests point these into a scratch directory.
struct WriteHelperTargets {
    std::filesystem::path hosts_file = "/etc/hosts";
    std::filesystem::path rule_file = "/etc/sudoers.d/tamsel";
    std::filesystem::path helper;
};

// The helper's command line, without the program's name:
//   install-rule TEMP   installs the rule that lets the caller run the helper's
//                       write-hosts TEMP with sudo (checked with visudo first)
//   write-hosts TEMP    replaces the bytes of the hosts file with TEMP's: the
//                       file behind a link at the path, keeping its mode and owner
// TEMP must be an absolute path of a regular file of `caller` (pkexec's
// PKEXEC_UID, or sudo's SUDO_UID), not a symbolic link, in a directory of
// `caller` that nobody else may write. Says what failed
// on stderr and answers the exit status: 0, 1 for a failure, 2 for a wrong
// command line.
int run_hosts_write_helper(ProcessRunner& runner, const std::vector<std::string>& args,
                           uid_t caller, const WriteHelperTargets& targets = {});

// The helper installed beside this program (<prefix>/bin/tamsel next to
// <prefix>/libexec/tamsel/tamsel-hosts-write), or an empty path when there is
// none (a program run from its build tree).
std::filesystem::path installed_hosts_write_helper();

}  // namespace tamsel::platform
