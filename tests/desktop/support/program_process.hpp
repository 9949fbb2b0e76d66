#pragma once

// Runs the built desktop program (or a helper such as a fake desktop service) as
// a child process: its arguments and environment are the test's, standard output
// and standard error go to files the test reads, and it is stopped at the end.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tamsel::testing {

class ChildProcess {
public:
    struct Options {
        std::vector<std::string> argv;
        // Added to (or, with a value of none, removed from) the test's own.
        std::map<std::string, std::optional<std::string>> env;
        // Where standard output and standard error go (created or emptied).
        std::filesystem::path out_file;
        std::filesystem::path err_file;
    };

    explicit ChildProcess(Options options);
    // Stops the process (SIGTERM, then SIGKILL after 5 s) when it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status (or 128 + signal) once the process ended within `timeout`.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    // Sends SIGTERM and waits for the end.
    std::optional<int> stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::string out() const;
    std::string err() const;

private:
    Options options_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The built `tamsel` (TAMSEL_PROGRAM names another).
std::filesystem::path tamsel_program();

// Polls `done` every 20 ms until it holds or `timeout` passes.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(60));

}  // namespace tamsel::testing
