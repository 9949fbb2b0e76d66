/*
 * Checks that the installed stderr logger prints "[LEVEL] message" only for the TARGET_ constants
 * at Warn or above, dropping Info, Debug and foreign targets such as webkit::net, and that a
 * second install_logger is refused, leaving the level at Warn.
 */
#include "base/log.hpp"
#include "support/testing.hpp"

namespace tamsel::log {
namespace {

TEST(Log, WritesOnlyProgramTargetsAtWarningOrAbove)
{
    install_stderr_logger();
    struct Case {
        Level level;
        std::string_view target;
        const char* expected;
    } cases[] = {
        {Level::Error, TARGET_STATE, "[ERROR] boom 1\n"},
        {Level::Warn, TARGET_WATCHER, "[WARN] boom 1\n"},
        {Level::Info, TARGET_STATE, ""},
        {Level::Debug, TARGET_STATE, ""},
        {Level::Warn, "webkit::net", ""},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        write(c.level, c.target, fmt::format("boom {}", 1));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
    }
    // A second sink does not replace the first.
    StderrLogger other;
    EXPECT_FALSE(install_logger(&other, Level::Trace));
    EXPECT_EQ(max_level(), Level::Warn);
}

}  // namespace
}  // namespace tamsel::log
