#pragma once

// A private desktop session for the tests of the Linux session services: a
// session bus of its own, an Xvfb display, a sound server, and the fake
// notification daemon (tests/desktop/fakes/fake_notifications.py) whose received
// notifications a test reads back. Each sets its environment variable for the
// life of the object and puts the old value back after.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"

namespace tamsel::testing {

// A started program; ended (SIGTERM, then waited for) with the object.
class ChildProcess {
public:
    // Starts `argv` (argv[0] an absolute path) with standard output on a pipe
    // that read_line reads and standard error inherited. It gets SIGTERM when
    // the thread that made it ends, so make it on the thread of the test.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits for it to end by itself; its exit status, or -1.
    int wait();
    pid_t pid() const { return pid_; }
    // The next line of its standard output, without the line feed; none at the
    // timeout or the end of the output.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
};

// Sets an environment variable while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// dbus-daemon with the session configuration; DBUS_SESSION_BUS_ADDRESS names it.
class PrivateBus {
public:
    PrivateBus();
    bool ready() const { return env_ != nullptr; }
    const std::string& address() const { return address_; }

private:
    ChildProcess daemon_;
    std::string address_;
    std::unique_ptr<ScopedEnv> env_;
};

// Xvfb on a free display number; DISPLAY names it.
class PrivateDisplay {
public:
    PrivateDisplay();
    bool ready() const { return env_ != nullptr; }
    const std::string& name() const { return name_; }

private:
    int display_fd_[2] = {-1, -1};
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
    std::unique_ptr<ScopedEnv> env_;
};

// A PulseAudio server with a null sink ("speakers", whose monitor is
// "speakers.monitor") and a null source ("mic"), listening on a socket in a
// directory of its own; PULSE_SERVER names it.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const std::filesystem::path& dir);
    bool ready() const { return env_ != nullptr; }

private:
    std::unique_ptr<ScopedEnv> home_;
    std::unique_ptr<ScopedEnv> runtime_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ScopedEnv> env_;
};

struct FakeDaemonOptions {
    std::string inhibited = "absent";  // "on", "off" or "absent"
    double answer_delay_seconds = 0;   // before it records and answers Notify
};

// The fake notification daemon on the current session bus.
class FakeNotificationDaemon {
public:
    explicit FakeNotificationDaemon(const std::filesystem::path& log,
                                    FakeDaemonOptions options = {});
    bool ready() const { return ready_; }
    // Every notification received so far, in order, each as the JSON object the
    // daemon wrote.
    std::vector<json::Value> received() const;
    // Waits until at least `count` notifications arrived; answers them.
    std::vector<json::Value> wait_for(size_t count, std::chrono::milliseconds timeout) const;

private:
    std::filesystem::path log_;
    ChildProcess daemon_;
    bool ready_ = false;
};

// The path of a file under tests/desktop/fakes.
std::filesystem::path fake_path(const std::string& name);

}  // namespace tamsel::testing
