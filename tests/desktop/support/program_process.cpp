/*
 * Starts a program as a child process with a merged environment and its output sent to files, then
 * reaps it and caches its status. The constructor forks and execs, and the child is put in its own
 * process group. wait_exit polls without blocking and keeps the first status it reaps, so stop,
 * the destructor and later calls all reuse it. eventually is a plain polling loop for conditions
 * outside any event loop.
 */
#include "program_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tamsel::testing {
namespace {

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ChildProcess::ChildProcess(Options options) : options_(std::move(options))
{
    // The test's own environment comes first, split at the first '=' so that values may themselves
    // hold '='.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // An entry without a value removes the variable, so the child never sees it even when the test
    // has it.
    for (auto& [k, v] : options_.env) {
        if (v)
            env[k] = *v;
        else
            env.erase(k);
    }
    std::vector<std::string> env_lines;
    for (auto& [k, v] : env) env_lines.push_back(k + "=" + v);
    std::vector<std::string> argv_text = options_.argv;
    // Made before the fork: the child of a threaded test may not allocate
    // (another thread may hold the allocator's lock as it forks, and the child
    // would wait for it for ever).
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_lines) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Both files are truncated, so out() and err() show only this run. A file that fails to
        // open leaves the inherited stream in place.
        int out = open(options_.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(options_.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0) dup2(out, STDOUT_FILENO);
        if (err >= 0) dup2(err, STDERR_FILENO);
        // Its own process group, so that a stop reaches the helpers it starts.
        setpgid(0, 0);
        // argv[0] must be a path, since execve does no PATH search. A failed exec ends the child
        // with status 127.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    // The status is cached, so a process that was already reaped is never signalled again, even if
    // its pid has been reused.
    if (!status_) stop(std::chrono::seconds(5));
    if (!status_) {
        // The negative pid reaches the whole group made by setpgid. The plain pid covers a child
        // that has not yet made its group.
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        wait_exit(std::chrono::seconds(5));
    }
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout)
{
    if (status_) return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A process killed by SIGTERM (15) gives 128 + 15 = 143, like a shell's exit status.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<int> ChildProcess::stop(std::chrono::milliseconds timeout)
{
    if (status_) return status_;
    // Only the process itself gets SIGTERM. Its group is killed only by the destructor's fallback.
    kill(pid_, SIGTERM);
    return wait_exit(timeout);
}

std::string ChildProcess::out() const
{
    return slurp(options_.out_file);
}

std::string ChildProcess::err() const
{
    return slurp(options_.err_file);
}

std::filesystem::path tamsel_program()
{
    const char* path = std::getenv("TAMSEL_PROGRAM");
    // TAMSEL_PROGRAM_PATH is a build-time default.
    return path ? path : TAMSEL_PROGRAM_PATH;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done is tried before the deadline check, so a condition met on the last poll still counts as
    // success.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace tamsel::testing
