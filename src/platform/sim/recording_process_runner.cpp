/*
 * Stands in for running processes. Each run appends its argv and an input entry under the mutex,
 * copying the responder in the same locked step. It then answers from that copy, or with a default
 * ProcessOutcome when no responder is set.
 */
#include "platform/sim/recording_process_runner.hpp"

#include "base/file_read.hpp"

namespace tamsel::platform::sim {

Result<ProcessOutcome> RecordingProcessRunner::run(const std::vector<std::string>& argv)
{
    Responder responder;
    {
        std::lock_guard guard(mutex_);
        calls_.push_back(argv);
        // An empty input keeps inputs_ index for index with calls_.
        inputs_.emplace_back();
        responder = responder_;
    }
    // The responder runs unlocked so that it may look at the calls itself.
    if (responder) return responder(argv);
    return ProcessOutcome{};
}

Result<ProcessOutcome> RecordingProcessRunner::run_with_input(const std::vector<std::string>& argv,
                                                              const std::filesystem::path& input)
{
    Responder responder;
    {
        std::lock_guard guard(mutex_);
        calls_.push_back(argv);
        // The file is read at call time, so later changes to it are not seen; a failed read
        // records an empty string.
        inputs_.push_back(read_whole_file(input).value_or(std::string()));
        responder = responder_;
    }
    if (responder) return responder(argv);
    return ProcessOutcome{};
}

void RecordingProcessRunner::set_responder(Responder responder)
{
    std::lock_guard guard(mutex_);
    responder_ = std::move(responder);
}

std::vector<std::string> RecordingProcessRunner::inputs() const
{
    std::lock_guard guard(mutex_);
    return inputs_;
}

std::vector<std::vector<std::string>> RecordingProcessRunner::calls() const
{
    std::lock_guard guard(mutex_);
    return calls_;
}

}  // namespace tamsel::platform::sim
