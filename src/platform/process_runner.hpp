#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace tamsel::platform {

// How a program that was started ended.
struct ProcessOutcome {
    // The exit status, or -1 when it was ended by a signal.
    int exit_code = 0;
    // Its standard error as UTF-8, invalid bytes replaced.
    std::string error_text;

    bool success() const { return exit_code == 0; }
};

// Runs a program with a fixed argument vector and waits for it. No shell is
// involved: argv[0] is the absolute path of the program and every further
// element reaches it as one argument, whatever it holds.
// Thread-safe: several threads may run programs at once.
class ProcessRunner {
public:
    ProcessRunner() = default;
    virtual ~ProcessRunner() = default;
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;

    // Fails only when the program could not be started; a program that ran and
    // exited unsuccessfully is an outcome, not an error.
    // Requires: argv is not empty.
    [[nodiscard]] virtual Result<ProcessOutcome> run(const std::vector<std::string>& argv) = 0;

    // The same with the program's standard input read from the file `input`,
    // opened without following a symbolic link (fails to start otherwise).
    [[nodiscard]] virtual Result<ProcessOutcome> run_with_input(
        const std::vector<std::string>& argv, const std::filesystem::path& input) = 0;
};

}  // namespace tamsel::platform
