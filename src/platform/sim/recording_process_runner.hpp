#pragma once

#include <functional>
#include <mutex>

#include "platform/process_runner.hpp"

namespace tamsel::platform::sim {

// Records the argument vector of every run and answers with what the test's
// responder says (by default: started and exited with status 0). Runs nothing.
class RecordingProcessRunner final : public ProcessRunner {
public:
    using Responder = std::function<Result<ProcessOutcome>(const std::vector<std::string>& argv)>;

    Result<ProcessOutcome> run(const std::vector<std::string>& argv) override;
    // Recorded as a call, with the bytes `input` holds at the time (empty when
    // it cannot be read) as the call's input.
    Result<ProcessOutcome> run_with_input(const std::vector<std::string>& argv,
                                          const std::filesystem::path& input) override;

    void set_responder(Responder responder);
    std::vector<std::vector<std::string>> calls() const;
    // The input of each call, in the order of calls(): empty for a call without one.
    std::vector<std::string> inputs() const;

private:
    mutable std::mutex mutex_;
    Responder responder_;                          // Guarded by mutex_.
    std::vector<std::vector<std::string>> calls_;  // Guarded by mutex_.
    std::vector<std::string> inputs_;              // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
