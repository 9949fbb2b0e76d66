/*
 * Holds the process-wide sink and maximum level, and routes each record to that sink.
 * install_logger sets both once, through a compare-exchange on the sink. write loads the sink and
 * passes a record on only when the sink accepts its level and target. StderrLogger formats
 * "[LEVEL] message" and writes it to standard error, retrying interrupted writes.
 */
#include "base/log.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace tamsel::log {

namespace {

// Null until install_logger succeeds; while it is null, write() drops every record.
std::atomic<Logger*> g_sink{nullptr};
// Nothing is written until a sink is installed.
std::atomic<int> g_max_level{0};

}  // namespace

std::string_view level_word(Level level)
{
    switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    }
    // Reached only by a value outside the enum's five members.
    return "TRACE";
}

bool StderrLogger::logger_enabled(Level level, std::string_view target) const
{
    // Levels grow with verbosity (Error 1 to Trace 5). Under Warn (2), Info (3) fails since 3 <= 2
    // is false, while Error (1) passes.
    return static_cast<int>(level) <= static_cast<int>(max_level()) && target.starts_with("tamsel");
}

void StderrLogger::logger_log(Level level, std::string_view target, std::string_view message)
{
    if (!logger_enabled(level, target))
        return;
    std::string line;
    line.reserve(message.size() + 10);
    line += '[';
    line += level_word(level);
    line += "] ";
    line += message;
    line += '\n';
    // One write per record so lines of different threads never interleave.
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        // Any other failure, or a write of zero bytes, drops the rest of the line instead of
        // looping forever.
        if (n <= 0)
            return;
        data += n;
        left -= static_cast<size_t>(n);
    }
}

bool install_logger(Logger* sink, Level level)
{
    Logger* expected = nullptr;
    if (!g_sink.compare_exchange_strong(expected, sink))
        return false;
    g_max_level.store(static_cast<int>(level));
    return true;
}

void install_stderr_logger()
{
    static StderrLogger logger;
    (void)install_logger(&logger, Level::Warn);  // a sink installed earlier stays
}

Level max_level() { return static_cast<Level>(g_max_level.load(std::memory_order_relaxed)); }

void write(Level level, std::string_view target, std::string_view message)
{
    Logger* sink = g_sink.load();
    if (sink && sink->logger_enabled(level, target))
        sink->logger_log(level, target, message);
}

}  // namespace tamsel::log
