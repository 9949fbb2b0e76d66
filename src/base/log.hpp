#pragma once

#include <fmt/format.h>

#include <string_view>

namespace tamsel::log {

enum class Level { Error = 1, Warn, Info, Debug, Trace };

// The logging facade: one process-wide sink and one maximum level.
// Thread-safe: the sink is called from every thread.
class Logger {
public:
    virtual ~Logger() = default;
    virtual bool logger_enabled(Level level, std::string_view target) const = 0;
    virtual void logger_log(Level level, std::string_view target, std::string_view message) = 0;
    virtual void logger_flush() = 0;
};

// Writes "[LEVEL] message\n" to standard error in one write, for targets that
// begin with "tamsel" and records at or above the maximum level.
class StderrLogger final : public Logger {
public:
    bool logger_enabled(Level level, std::string_view target) const override;
    void logger_log(Level level, std::string_view target, std::string_view message) override;
    void logger_flush() override {}
};

// Installs the sink and the maximum level once; returns false (changing neither)
// when a sink is already installed. The sink must outlive the process.
bool install_logger(Logger* sink, Level max_level);

// Installs the program's StderrLogger with maximum level warning.
void install_stderr_logger();

Level max_level();
std::string_view level_word(Level level);
void write(Level level, std::string_view target, std::string_view message);

// The program's log targets, its module paths.
inline constexpr std::string_view TARGET_LIB = "tamsel_desktop_lib";
inline constexpr std::string_view TARGET_STATE = "tamsel_desktop_lib::state";
inline constexpr std::string_view TARGET_STORE = "tamsel_desktop_lib::state::store";
inline constexpr std::string_view TARGET_ENGINE = "tamsel_desktop_lib::state::engine";
inline constexpr std::string_view TARGET_SYNC = "tamsel_desktop_lib::state::sync";
inline constexpr std::string_view TARGET_WATCHER = "tamsel_desktop_lib::watcher";
inline constexpr std::string_view TARGET_SHELL = "tamsel_desktop_lib::shell";
inline constexpr std::string_view TARGET_WINDOW = "tamsel_desktop_lib::shell::window";
inline constexpr std::string_view TARGET_SHELL_COMMANDS = "tamsel_desktop_lib::shell::commands";
inline constexpr std::string_view TARGET_SHORTCUTS = "tamsel_desktop_lib::shell::shortcuts";

template <typename... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    if (max_level() >= Level::Error)
        write(Level::Error, target, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    if (max_level() >= Level::Warn)
        write(Level::Warn, target, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    if (max_level() >= Level::Info)
        write(Level::Info, target, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args)
{
    if (max_level() >= Level::Debug)
        write(Level::Debug, target, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace tamsel::log
