#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/hosts_access.hpp"
#include "platform/process_runner.hpp"

namespace tamsel::platform {

struct LinuxHostsPaths {
    std::filesystem::path hosts_file = "/etc/hosts";
    std::filesystem::path rule_file = "/etc/sudoers.d/tamsel";
    // Holds tamsel_hosts_tmp and tamsel_sudoers_tmp; see private_temp_dir().
    std::filesystem::path temp_dir;
    // Where systemd-resolved keeps its sockets; a flush is only asked for when
    // it exists.
    std::filesystem::path resolved_dir = "/run/systemd/resolve";
    // The socket of a running name service cache daemon; its hosts cache is
    // only invalidated when it exists.
    std::filesystem::path nscd_socket = "/run/nscd/socket";
    // The program's own privileged helper (hosts_write_helper.hpp), run through
    // pkexec for the administrator's prompts so that they are the program's
    // polkit actions; empty where none is installed. It is used only for the
    // system's hosts file and rule, the only files it writes.
    std::filesystem::path write_helper;
};

// How the program reaches the hosts file.
enum class HostsPrivilege {
    // The program runs as root: it writes the file itself and needs no rule.
    Root,
    // Through the sudoers rule, installed behind one administrator prompt at the
    // first write.
    Rule,
    // No rule is installed or used: every write asks at the administrator prompt.
    PromptEachWrite,
};

// Root when the process runs as root, else the rule.
HostsPrivilege default_hosts_privilege();

// The system's paths with the user's private temporary directory, and the
// write helper installed beside the program, if any.
LinuxHostsPaths default_linux_hosts_paths();

// Programs run by absolute path with fixed argument vectors through `runner`:
//   sudo -n /usr/bin/install -m 644 <temp> <staged>; sudo -n /bin/mv -f <staged> <hosts>
//   (the staged file flushed between the two), and only where that rename
//   fails (a bind-mounted hosts file answers EBUSY):
//   sudo -n /bin/cp <temp> <hosts>; sudo -n /bin/chmod 644 <hosts>
//   visudo -c -q -f <rule temp>          (checked before it goes near sudoers.d)
//   pkexec install -m 0440 -o root -g root <rule temp> <rule file>
//   pkexec /bin/sh -c <constant script> sh <temp> <hosts> <staged>   (last-resort
//   write: the same steps under one prompt)
//   With the write helper (for the system's files) these are instead
//   pkexec <helper> install-rule <temp>   (the helper builds and checks the rule)
//   sudo -n <helper> write-hosts <temp>   (the only write the rule allows)
//   pkexec <helper> write-hosts <temp>    (the last-resort write)
//   [sudo -n] resolvectl flush-caches; [sudo -n] nscd -i hosts
// A prompt refused or cancelled at the rule's installation (pkexec exits 126
// or 127) fails that write: the user said no, and is not asked a second time.
// As root the file is replaced directly and the flushes run without sudo;
// hosts_helper_installed then answers true, as nothing is left to install.
// With PromptEachWrite every write is the last-resort prompt, the rule is
// neither installed nor used, and hosts_helper_installed answers false.
// `user` is the user the sudoers rule is written for (sudoers_user_name()).
// Requires: `runner` outlives the returned object.
std::unique_ptr<HostsAccess> make_linux_hosts_access(
    ProcessRunner& runner, LinuxHostsPaths paths, std::string user,
    HostsPrivilege privilege = HostsPrivilege::Rule);

}  // namespace tamsel::platform
