#pragma once

// A child process in a mount namespace of its own, where a test may mount a
// scratch file over a system path (/etc/hosts) without touching the machine's.

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tamsel::testing {

// Runs `body` in a forked child inside a new mount namespace whose mounts do not
// propagate back; answers the child's exit status (0 for success, else the step
// that failed; 100 and up when the namespace could not be made).
inline int in_private_namespace(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0) _exit(100);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(101);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// Root and mount namespaces are there.
inline bool private_namespaces_work()
{
    if (geteuid() != 0) return false;
    return in_private_namespace([] { return 0; }) == 0;
}

}  // namespace tamsel::testing
