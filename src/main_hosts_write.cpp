// tamsel-hosts-write: the privileged half of Tamsel's hosts writes, started by
// pkexec at the administrator's prompt, or by sudo through the rule the prompt
// installed (see platform/linux/hosts_write_helper.hpp).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/linux/hosts_write_helper.hpp"
#include "platform/linux/linux_process_runner.hpp"

int main(int argc, char** argv)
{
    // pkexec, or else sudo, names the user who asked; without either nobody is
    // known to have asked.
    const char* caller = std::getenv("PKEXEC_UID");
    if (!caller) caller = std::getenv("SUDO_UID");
    char* end = nullptr;
    const unsigned long uid = caller ? std::strtoul(caller, &end, 10) : 0;
    if (!caller || *caller == '\0' || *end != '\0') {
        std::fprintf(stderr, "tamsel-hosts-write: run it through pkexec or sudo\n");
        return 2;
    }
    tamsel::platform::WriteHelperTargets targets;
    std::error_code ignored;
    targets.helper = std::filesystem::read_symlink("/proc/self/exe", ignored);
    auto runner = tamsel::platform::make_linux_process_runner();
    return tamsel::platform::run_hosts_write_helper(
        *runner, std::vector<std::string>(argv + 1, argv + argc), static_cast<uid_t>(uid), targets);
}
