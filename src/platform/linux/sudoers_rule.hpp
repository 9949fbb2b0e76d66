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
inline constexpr std::string_view RESOLVECTL_PROGRAM = "/usr/bin/resolvectl";

// The user the rule is for: $USER, or "root" when it is not set.
std::string sudoers_user_name();

// The rule line, ending with a line feed:
//   <user> ALL=(root) NOPASSWD: /bin/cp <temp> <hosts>, /bin/chmod 644 <hosts>,
//   /usr/bin/resolvectl flush-caches
// The user name and each path are one word of the rule, escaped as sudoers
// reads them. Fails for a word sudoers cannot hold as one literal word (empty,
// control characters, and a backslash in a path, which sudo would not match).
[[nodiscard]] Result<std::string> sudoers_rule_line(std::string_view user,
                                                    const std::filesystem::path& hosts_temp,
                                                    const std::filesystem::path& hosts_file);

}  // namespace tamsel::platform
