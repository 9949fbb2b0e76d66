/*
 * Keeps warnings and worse from targets beginning with "tamsel" as "[LEVEL] message" lines in one
 * process-wide logger. start_log_capture installs it on first use and empties it; captured_log
 * returns a copy. Both lock the same mutex that each logging thread takes to append.
 */
#include "captured_log.hpp"

#include <mutex>

#include "base/log.hpp"

namespace tamsel::testing {

namespace {

class CapturingLogger final : public log::Logger {
public:
    bool logger_enabled(log::Level, std::string_view target) const override
    {
        return target.starts_with("tamsel");
    }
    void logger_log(log::Level level, std::string_view, std::string_view message) override
    {
        std::lock_guard guard(mutex_);
        records_.push_back("[" + std::string(log::level_word(level)) + "] " + std::string(message));
    }
    void logger_flush() override {}

    std::mutex mutex_;
    std::vector<std::string> records_;
};

CapturingLogger& sink()
{
    static CapturingLogger logger;
    return logger;
}

}  // namespace

void start_log_capture()
{
    // The static initialiser installs the sink at Warn only on the first call, so later tests
    // reuse it.
    static const bool installed = log::install_logger(&sink(), log::Level::Warn);
    (void)installed;  // a second call finds the same sink installed
    std::lock_guard guard(sink().mutex_);
    sink().records_.clear();
}

std::vector<std::string> captured_log()
{
    std::lock_guard guard(sink().mutex_);
    return sink().records_;
}

}  // namespace tamsel::testing
