// tamsel-hosts-write: the privileged half of Tamsel's hosts writes, started by
// pkexec (see platform/linux/hosts_write_helper.hpp).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/hosts_write_helper.hpp"
#include "platform/linux/linux_process_runner.hpp"

int main(int argc, char** argv)
{
    // pkexec names the user who asked; without it nobody is known to have asked.
    const char* caller = std::getenv("PKEXEC_UID");
    char* end = nullptr;
    const unsigned long uid = caller ? std::strtoul(caller, &end, 10) : 0;
    if (!caller || *caller == '\0' || *end != '\0') {
        std::fprintf(stderr, "tamsel-hosts-write: run it through pkexec\n");
        return 2;
    }
    auto runner = tamsel::platform::make_linux_process_runner();
    return tamsel::platform::run_hosts_write_helper(
        *runner, std::vector<std::string>(argv + 1, argv + argc), static_cast<uid_t>(uid));
}
