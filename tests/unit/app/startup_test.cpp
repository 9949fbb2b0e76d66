/*
 * Checks the helpers that turn environment text into startup settings, then load_app_state, which
 * reads TAMSEL_DATA_DIR and TAMSEL_DRY_RUN itself. Those variables are set just before that call
 * and unset just after it, so later tests see the environment unchanged.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/testing.hpp"

namespace tamsel::app {
namespace {

TEST(Startup, DataDirectory)
{
    const std::filesystem::path home = "/home/ann";
    const std::filesystem::path tmp = "/tmp";
    const std::filesystem::path in_home =
        "/home/ann/Library/Application Support/com.tamsel.desktop";
    struct Case {
        std::optional<std::string> env;
        std::optional<std::filesystem::path> home;
        std::filesystem::path want;
    };
    // A value that is unset, empty or only blanks falls back to the home path; any other value is
    // used exactly as given, untrimmed and even relative. Without a home, the temporary directory
    // is the base.
    const Case cases[] = {
        {std::nullopt, home, in_home},
        {"", home, in_home},
        {"   \t", home, in_home},
        {"/data/t", home, "/data/t"},
        {"/data/t ", home, "/data/t "},  // kept untrimmed
        {" rel", home, " rel"},
        {std::nullopt, std::nullopt, "/tmp/com.tamsel.desktop"},
        {" ", std::nullopt, "/tmp/com.tamsel.desktop"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data_dir_from(c.env, c.home, tmp), c.want) << (c.env ? *c.env : "(unset)");
}

TEST(Startup, DryRunFlag)
{
    // Surrounding blanks and letter case do not matter, but only the listed words count as on, so
    // "2" and "yes please" read as off.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, false}, {"", false},  {"1", true},           {"true", true},
        {" YES ", true},       {"On", true}, {"TRUE\n", true},      {"0", false},
        {"off", false},        {"2", false}, {"yes please", false},
    };
    for (const auto& [env, want] : cases)
        EXPECT_EQ(dry_run_from(env), want) << (env ? *env : "(unset)");
}

TEST(Startup, EnvironmentTextMustBeValidUtf8)
{
    ::setenv("TAMSEL_TEST_ENV", "caf\xc3\xa9", 1);
    EXPECT_EQ(env_text("TAMSEL_TEST_ENV"), "caf\xc3\xa9");
    // Each of these byte strings is not valid UTF-8, and env_text turns it into no value, the same
    // as for an unset variable.
    for (const char* bad : {"\xff", "caf\xc3", "\xc0\xaf", "\xed\xa0\x80"}) {
        ::setenv("TAMSEL_TEST_ENV", bad, 1);
        EXPECT_EQ(env_text("TAMSEL_TEST_ENV"), std::nullopt);
    }
    ::unsetenv("TAMSEL_TEST_ENV");
    EXPECT_EQ(env_text("TAMSEL_TEST_ENV"), std::nullopt);
}

TEST(Startup, LoadsTheStateOfTheDataDirectory)
{
    testing::TempDir dir;
    ::setenv("TAMSEL_DATA_DIR", dir.path().c_str(), 1);
    ::setenv("TAMSEL_DRY_RUN", " yes", 1);
    auto state = load_app_state();
    ::unsetenv("TAMSEL_DATA_DIR");
    ::unsetenv("TAMSEL_DRY_RUN");
    EXPECT_EQ(state->data_dir(), dir.path());
    EXPECT_TRUE(state->dry_run());
    // A freshly loaded state starts with the hosts marked dirty and not yet ok.
    EXPECT_TRUE(state->hosts_dirty->load());
    EXPECT_FALSE(state->hosts_ok.load());
}

}  // namespace
}  // namespace tamsel::app
