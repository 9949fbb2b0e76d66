#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tamsel::platform {

// Programs named by the rule and run through it, by absolute path so that the
// command sudo resolves is the one the rule allows.
inline constexpr std::string_view CP_PROGRAM = "/bin/cp";
inline constexpr std::string_view CHMOD_PROGRAM = "/bin/chmod";
inline constexpr std::string_view INSTALL_PROGRAM = "/usr/bin/install";
inline constexpr std::string_view MV_PROGRAM = "/bin/mv";
inline constexpr std::string_view RESOLVECTL_PROGRAM = "/usr/bin/resolvectl";
inline constexpr std::string_view NSCD_PROGRAM = "/usr/sbin/nscd";

// The user the rule is for: $USER, or "root" when it is not set.
std::string sudoers_user_name();

// The file beside the hosts file that a new text is put in before one rename
// makes it the hosts file.
std::filesystem::path staged_hosts_path(const std::filesystem::path& hosts_file);

// The rule line, ending with a line feed:
//   <user> ALL=(root) NOPASSWD: /usr/bin/install -m 644 <temp> <staged>,
//   /bin/mv -f <staged> <hosts>, /bin/cp <temp> <hosts>, /bin/chmod 644 <hosts>,
//   /usr/bin/resolvectl flush-caches, /usr/sbin/nscd -i hosts
// (cp and chmod write into the hosts file itself where it cannot be renamed
// over: a file bind-mounted over the path).
// The user name and each path are one word of the rule, escaped as sudoers
// reads them. Fails for a word sudoers cannot hold as one literal word (empty,
// control characters, and a backslash in a path, which sudo would not match).
[[nodiscard]] Result<std::string> sudoers_rule_line(std::string_view user,
                                                    const std::filesystem::path& hosts_temp,
                                                    const std::filesystem::path& hosts_file);

// The rule when the program's own write helper replaces the hosts file: sudo may
// run only the helper's write from that one file, and the cache flushes:
//   <user> ALL=(root) NOPASSWD: <helper> write-hosts <temp>,
//   /usr/bin/resolvectl flush-caches, /usr/sbin/nscd -i hosts
// The helper refuses a link at <temp> or a file that is not the user's, which
// plain commands such as install and cp cannot be told to do.
[[nodiscard]] Result<std::string> sudoers_helper_rule_line(std::string_view user,
                                                           const std::filesystem::path& helper,
                                                           std::string_view write_verb,
                                                           const std::filesystem::path& hosts_temp);

}  // namespace tamsel::platform
