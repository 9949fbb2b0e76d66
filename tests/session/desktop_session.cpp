/*
 * Starts the servers of a private test session as child processes and points the code under test
 * at them through environment variables. ChildProcess forks and execs a program with its standard
 * output on a pipe, and read_line hands that output back line by line. PrivateBus, PrivateDisplay
 * and FakeNotificationDaemon each wait for the first line their server prints before they count as
 * ready, while PrivateSoundServer waits for its socket file to appear. ScopedEnv saves a
 * variable's old value and puts it back, so each session object's variable is set only while that
 * object lives.
 */
#include "desktop_session.hpp"

#include "support/testing.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "base/json_parse.hpp"

namespace tamsel::testing {

namespace {

constexpr auto START_WAIT = tamsel::testing::WAIT_DEADLINE;

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the started program; dup2 does not copy the flag to
    // the descriptor it makes, so only its standard output stays open there. If pipe2 fails, pid_
    // stays -1 and started() is false.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Taken before fork: if the test died before prctl ran, the child already has another parent
    // and no death signal would ever come, so a getppid that differs from this makes the child
    // quit.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The server dies with the test: a test process that ends without its
        // destructors (a crash, a sanitizer stopping it) must not leave it
        // running, holding the standard error ctest reads till its time limit.
        // The signal follows the forking thread, and the tests make their
        // servers on the thread that runs them.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(fds[1], STDOUT_FILENO) < 0) _exit(127);
        // open returns 0 itself when the test's standard input was closed, and that descriptor is
        // then kept as the child's standard input.
        if (in != STDIN_FILENO) close(in);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit leaves the forked copy of the test without running
        // its exit handlers, and 127 is the status a shell gives for a program it could not run.
        _exit(127);
    }
    // The parent closes the write end so that read returns 0 once the child closes its standard
    // output; this also runs when fork failed.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return;
    }
    pid_ = pid;
    out_ = fds[0];
}

ChildProcess::~ChildProcess()
{
    // pid_ is -1 after wait() has reaped the child, so a pid the system may have given to another
    // process is never signalled.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (out_ >= 0) close(out_);
}

int ChildProcess::wait()
{
    if (pid_ <= 0) return -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // Marks the child as reaped for the destructor; a death by signal gives -1, the same as a
    // failed wait.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Lines left in buffered_ by an earlier read are handed out first, without polling: a read
        // of "12\nab" returns "12" now and keeps "ab" for the next call.
        if (const size_t end = buffered_.find('\n'); end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (out_ < 0 || left.count() <= 0) return std::nullopt;
        pollfd fd{out_, POLLIN, 0};
        // A timeout or an interrupted poll loops back, where the recomputed time left ends the
        // wait.
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        // 0 is the end of the output, so a last part with no line feed is never returned.
        if (n <= 0) return std::nullopt;
        buffered_.append(buffer, static_cast<size_t>(n));
    }
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name)
{
    // The optional tells an unset variable from an empty one, so the destructor unsets what was
    // unset before. Scoped values on the same name must end in the reverse order of their making.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

PrivateBus::PrivateBus()
    : daemon_({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"})
{
    // --print-address=1 makes the daemon print its address on descriptor 1, the pipe. With no line
    // before START_WAIT, env_ stays null and ready() is false.
    auto line = daemon_.read_line(START_WAIT);
    if (!line || line->empty()) return;
    address_ = *line;
    env_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", address_);
}

PrivateDisplay::PrivateDisplay()
{
    // -noreset: without it the server resets whenever its last client leaves,
    // and drops a client that connects meanwhile (see tests/desktop/on-display).
    server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
        "-noreset"});
    // -displayfd 1 makes Xvfb pick a free display and print its number on the pipe, so "99" gives
    // DISPLAY=:99.
    auto line = server_->read_line(START_WAIT);
    if (!line || line->empty()) return;
    name_ = ":" + *line;
    env_ = std::make_unique<ScopedEnv>("DISPLAY", name_);
}

PrivateSoundServer::PrivateSoundServer(const std::filesystem::path& dir)
{
    const auto socket = dir / "native";
    // Set before the server starts, so that it inherits them and keeps its files under dir.
    home_ = std::make_unique<ScopedEnv>("HOME", dir.string());
    runtime_ = std::make_unique<ScopedEnv>("PULSE_RUNTIME_PATH", (dir / "runtime").string());
    // The socket comes last: once it is there, the sink and the source are too.
    server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
        "--use-pid-file=no", "--log-target=stderr", "--log-level=error", "-L",
        "module-null-sink sink_name=speakers", "-L", "module-null-source source_name=mic", "-L",
        "module-native-protocol-unix auth-anonymous=1 socket=" + socket.string()});
    const auto deadline = std::chrono::steady_clock::now() + START_WAIT;
    // Polled every 20 ms; at the deadline env_ stays unset and ready() is false.
    while (!std::filesystem::exists(socket)) {
        if (std::chrono::steady_clock::now() > deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    env_ = std::make_unique<ScopedEnv>("PULSE_SERVER", "unix:" + socket.string());
}

std::filesystem::path fake_path(const std::string& name)
{
    return std::filesystem::path(TAMSEL_FAKES_DIR) / name;
}

FakeNotificationDaemon::FakeNotificationDaemon(const std::filesystem::path& log,
                                               FakeDaemonOptions options)
    : log_(log),
      daemon_({"/usr/bin/python3", fake_path("fake_notifications.py").string(), "--log",
               log.string(), "--inhibited", options.inhibited, "--answer-delay",
               std::to_string(options.answer_delay_seconds)})
{
    auto line = daemon_.read_line(START_WAIT);
    // The fake prints "ready" once it is on the bus; any other line, or none, leaves it not ready.
    ready_ = line && *line == "ready";
}

std::vector<json::Value> FakeNotificationDaemon::received() const
{
    std::vector<json::Value> out;
    std::ifstream in(log_);
    // The whole log is read again on each call, and a line that does not parse, such as a
    // half-written last one, is skipped.
    for (std::string line; std::getline(in, line);) {
        if (auto value = json::parse_json(line)) out.push_back(std::move(*value));
    }
    return out;
}

std::vector<json::Value> FakeNotificationDaemon::wait_for(size_t count,
                                                          std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto got = received();
        // At the deadline it returns what has arrived so far, which may be fewer than count, so
        // the caller must check the size.
        if (got.size() >= count || std::chrono::steady_clock::now() >= deadline) return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace tamsel::testing
