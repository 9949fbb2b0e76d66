#pragma once

// The sudoers rule that lets a user's Tamsel change the blocked names of the
// system's hosts file without asking: one file per user in /etc/sudoers.d, each
// allowing that user only the program's own helper's write (which reads the new
// text from its standard input and refuses any change outside the program's
// sections) and the name cache flushes. It names no general tool (install, cp,
// mv, chmod, a shell) and no file a user could swap.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/linux/hosts_write_helper.hpp"

namespace tamsel::platform::linux_desktop {

// Programs named by the rule and run through it, by absolute path so that the
// command sudo resolves is the one the rule allows.
inline constexpr std::string_view RESOLVECTL_PROGRAM = "/usr/bin/resolvectl";
inline constexpr std::string_view NSCD_PROGRAM = "/usr/sbin/nscd";

// The helper's only command the rule allows.
inline constexpr std::string_view WRITE_HOSTS_VERB = WRITE_HELPER_WRITE_HOSTS;

// The rules' directory, a user's rule file in it ("tamsel-<uid>": a name
// without a dot, which sudo would skip), and the one file an earlier version
// kept every rule in.
inline constexpr std::string_view RULE_DIR = "/etc/sudoers.d";
inline constexpr std::string_view RULE_FILE_PREFIX = "tamsel-";
inline constexpr std::string_view LEGACY_RULE_FILE = "tamsel";
std::filesystem::path user_rule_file(const std::filesystem::path& rule_dir, uid_t uid);

// Whether a file name in the rules' directory is one of the program's rules.
inline bool is_program_rule_file(std::string_view name)
{
    if (name == LEGACY_RULE_FILE) return true;
    if (!name.starts_with(RULE_FILE_PREFIX) || name.size() == RULE_FILE_PREFIX.size()) return false;
    for (char c : name.substr(RULE_FILE_PREFIX.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

// The user the rule is for: $USER, or "root" when it is not set.
std::string sudoers_user_name();

// The rule line, ending with a line feed:
//   <user> ALL=(root) NOPASSWD: <helper> write-hosts,
//   /usr/bin/resolvectl flush-caches, /usr/sbin/nscd -i hosts
// A command with arguments in sudoers matches only that exact command line. The
// user name and the helper's path are one word each, escaped as sudoers reads
// them. Fails for a word sudoers cannot hold as one literal word (empty, control
// characters, a backslash in the path), for a relative path and for a path
// holding one of sudo's pattern characters (*?[]!), which it never matches
// literally in a command's path.
[[nodiscard]] Result<std::string> sudoers_helper_rule_line(std::string_view user,
                                                           const std::filesystem::path& helper);

}  // namespace tamsel::platform::linux_desktop
