// tamsel-hosts-write: the privileged half of Tamsel's hosts writes, started by
// pkexec at the administrator's prompt, or by sudo through the user's rule (see
// platform/linux/hosts_write_helper.hpp and hosts_write_command.hpp).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "hosts_write_command.hpp"
#include "platform/linux/hosts_write_helper.hpp"
#include "platform/linux/linux_process_runner.hpp"

int main(int argc, char** argv)
{
    namespace platform = tamsel::platform;
    // Run as root only as the file the program was built to trust: a copy
    // anywhere else, or one that someone but root could replace, does nothing.
    const auto helper = platform::linux_desktop::built_write_helper_path();
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    auto trusted = platform::linux_desktop::check_root_owned_path(helper);
    if (error || self != helper || !trusted) {
        std::fprintf(stderr, "tamsel-hosts-write: runs only as %s, owned by root and writable by "
                             "nobody else%s%s\n",
                     helper.c_str(), trusted ? "" : ": ",
                     trusted ? "" : trusted.error().text().c_str());
        return tamsel::HELPER_REFUSED;
    }
    const auto caller = tamsel::helper_caller(std::getenv("SUDO_UID"), std::getenv("PKEXEC_UID"));
    if (!caller) {
        std::fprintf(stderr, "tamsel-hosts-write: run it through pkexec or sudo\n");
        return tamsel::HELPER_USAGE;
    }
    tamsel::WriteHelperTargets targets;
    targets.helper = helper;
    auto runner = platform::linux_desktop::make_linux_process_runner();
    return tamsel::run_hosts_write_helper(
        *runner, std::vector<std::string>(argv + 1, argv + argc), *caller, STDIN_FILENO, targets);
}
