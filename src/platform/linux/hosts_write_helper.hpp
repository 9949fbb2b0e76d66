#pragma once

// The program's own privileged helper for the system's hosts file. Only the
// helper installed at the path fixed when the program was built, owned by root
// and writable by nobody else at every level of its path, is ever run as root
// (through pkexec at the administrator's prompt, or through sudo and the
// user's rule) or named in a rule. Its command line:
//   write-hosts    replaces /etc/hosts with the text on its standard input, when
//                  that text changes nothing but the program's sections, and
//                  in them holds only marker lines and blocked names
//   install-rule   installs the calling user's rule (sudoers_rule.hpp), built
//                  by the helper itself and checked with visudo
// The command itself is hosts_write_command.hpp.

#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace tamsel::platform::linux_desktop {

inline constexpr std::string_view WRITE_HELPER_INSTALL_RULE = "install-rule";
inline constexpr std::string_view WRITE_HELPER_WRITE_HOSTS = "write-hosts";

// Where the build installs the helper: <libexecdir>/tamsel/tamsel-hosts-write.
std::filesystem::path built_write_helper_path();

// Whether `path` is safe to run as root: absolute, no symbolic link at any
// level, a regular executable file, and it and every directory above it owned
// by root with no write access for group or others. Fails naming the first
// level that is not.
[[nodiscard]] Result<void> check_root_owned_path(const std::filesystem::path& path);

// built_write_helper_path() when it passes check_root_owned_path, else an empty
// path (a program run from its build tree, or installed by a user).
std::filesystem::path trusted_write_helper();

// Where an installed program learns that its package is being removed: the
// removal creates this file before it takes the program's sections out.
std::filesystem::path removal_flag_path();

// Where a running program learns whether its package is being removed.
struct RemovalPlaces {
    // The file this process runs, as /proc/self/exe names it (a deleted file's
    // name ends in " (deleted)"); empty when it cannot be read.
    std::filesystem::path self;
    // Where the package installs the program.
    std::filesystem::path installed;
    // removal_flag_path()
    std::filesystem::path flag;
};

// This process's places.
RemovalPlaces removal_places();

// Whether the program runs from the installed path, or from the file that was
// there before it was deleted. Only such a program is ever being removed.
bool runs_installed(const RemovalPlaces& places);

// Whether the package of the running program is being removed: the program
// runs from its installed path and the removal flag is there, or the installed
// file it runs from was deleted and none took its place (an upgrade puts one
// there). A program run from elsewhere is never being removed.
bool program_being_removed(const RemovalPlaces& places);
bool program_being_removed();

}  // namespace tamsel::platform::linux_desktop
