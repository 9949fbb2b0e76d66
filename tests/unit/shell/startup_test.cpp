/*
 * Tests the startup helpers: choosing the data directory from environment sources, reading the
 * dry-run flag, accepting environment text only when it is valid UTF-8, and loading the app state.
 * Loading holds the data directory for one running copy at a time. A second copy is refused
 * without any file changing, and the directory and its files are made private to the user.
 */
#include "shell/startup.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "state/store.hpp"
#include "support/testing.hpp"

namespace tamsel::shell {
namespace {

TEST(Startup, DataDirectory)
{
    const std::filesystem::path home = "/home/ann";
    const std::filesystem::path in_home = "/home/ann/.local/share/com.tamsel.desktop";
    using P = std::optional<std::filesystem::path>;
    // Judging by the cases, DataDirSources holds in order the explicit data directory, an XDG data
    // home, the home directory and a runtime directory.
    struct Case {
        DataDirSources sources;
        P want;
    };
    // The explicit directory wins as given unless it is empty or only white space; otherwise the
    // first usable of these is taken: an absolute XDG data home, then home's .local/share, then an
    // absolute runtime directory, each with the app folder added. With none of these, the result
    // is nullopt.
    const Case cases[] = {
        {{std::nullopt, std::nullopt, home, std::nullopt}, in_home},
        {{"", std::nullopt, home, std::nullopt}, in_home},
        {{"   \t", std::nullopt, home, std::nullopt}, in_home},
        // White space is Unicode's: a no-break space and an ideographic space.
        {{"\u00a0\u3000", std::nullopt, home, std::nullopt}, in_home},
        {{"/data/t", "/xdg", home, "/run/user/1"}, P("/data/t")},
        {{"/data/t ", std::nullopt, home, std::nullopt}, P("/data/t ")},  // kept untrimmed
        {{" rel", std::nullopt, home, std::nullopt}, P(" rel")},
        {{std::nullopt, "/xdg", home, std::nullopt}, P("/xdg/com.tamsel.desktop")},
        // A relative or empty XDG_DATA_HOME is ignored, as the XDG rules say.
        {{std::nullopt, "xdg", home, std::nullopt}, in_home},
        {{std::nullopt, "", home, std::nullopt}, in_home},
        // No home: the user's runtime directory, never a shared temporary one.
        {{std::nullopt, std::nullopt, std::nullopt, "/run/user/1"},
         P("/run/user/1/com.tamsel.desktop")},
        {{" ", std::nullopt, std::nullopt, "/run/user/1"}, P("/run/user/1/com.tamsel.desktop")},
        {{std::nullopt, std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
        {{std::nullopt, std::nullopt, std::nullopt, "run"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(data_dir_from(c.sources), c.want)
            << (c.sources.data_dir_env ? *c.sources.data_dir_env : "(unset)");
}

TEST(Startup, DryRunFlag)
{
    // After trimming, including Unicode spaces, 1, true, yes and on in any case give true;
    // everything else gives false, including unset, empty, other numbers and extra words.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, false},
        {"", false},
        {"1", true},
        {"true", true},
        {" YES ", true},
        {"On", true},
        {"TRUE\n", true},
        {"0", false},
        {"off", false},
        {"2", false},
        {"yes please", false},
        {"\u00a0yes\u2003", true},
        {"\u3000On\u3000", true},
        {"\u00a0", false},
    };
    for (const auto& [env, want] : cases)
        EXPECT_EQ(dry_run_from(env), want) << (env ? *env : "(unset)");
}

TEST(Startup, EnvironmentTextMustBeValidUtf8)
{
    ::setenv("TAMSEL_TEST_ENV", "caf\xc3\xa9", 1);
    EXPECT_EQ(env_text("TAMSEL_TEST_ENV"), "caf\xc3\xa9");
    // Each of these byte strings is rejected and gives nullopt, exactly as an unset variable does.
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
    // The variables are unset right after reading and before the asserts, so a failing assertion
    // cannot leave them set for later tests.
    auto config = startup_config_from_environment();
    ::unsetenv("TAMSEL_DATA_DIR");
    ::unsetenv("TAMSEL_DRY_RUN");
    ASSERT_TRUE(config) << config.error().text();
    auto loaded = load_app_state(*config);
    ASSERT_TRUE(loaded) << loaded.error().text();
    auto& state = *loaded;
    EXPECT_EQ(state->data_dir(), dir.path());
    EXPECT_TRUE(state->dry_run());
    // A freshly loaded state starts with the hosts marked dirty and not ok.
    EXPECT_TRUE(state->hosts_dirty->load());
    EXPECT_FALSE(state->hosts_ok.load());
}

// Two copies writing one state overwrite each other's acknowledged changes.
TEST(Startup, ASecondCopyOnTheSameDataDirectoryLeavesAtOnceNamingTheFirst)
{
    testing::TempDir dir;
    StartupConfig config;
    config.data_dir = dir.path();
    auto first = load_app_state(config);
    ASSERT_TRUE(first) << first.error().text();
    // A saved state file gives the before and after listings real file contents to compare.
    state::save_state(dir.path(), state::Data{});
    auto listing = [&] {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            entries.emplace_back(entry.path().filename().string(),
                                 testing::read_file(entry.path()));
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    const auto before = listing();

    // A second load in the same process is refused; the error names the directory and the holding
    // process, which here is the test's own pid.
    auto second = load_app_state(config);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().text(), "data_dir_in_use: " + dir.path().string() +
                                         " is in use by another running Tamsel (process " +
                                         std::to_string(::getpid()) + ")");
    // The refusal leaves every file name and every file's bytes unchanged.
    EXPECT_EQ(listing(), before);

    // Resetting the first state releases its hold on the directory, so a new load succeeds.
    first->reset();  // the first copy ends
    auto after = load_app_state(config);
    EXPECT_TRUE(after) << after.error().text();
}

// The directory holds the e-mail, the tasks and the reasons typed for ending
// blocks: nobody else may read them. It is made before anything watches it or
// writes in it, and one that others may enter is narrowed.
TEST(Startup, TheDataDirectoryAndItsFilesAreTheUsersAlone)
{
    struct Case {
        const char* what;
        bool exists;
        mode_t mode;
    } cases[] = {{"made at start, parents too", false, 0},
                 {"open to others", true, 0755},
                 {"open to its group", true, 0750}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir parent;
        StartupConfig config;
        config.data_dir = parent.path() / "share" / "com.tamsel.desktop";
        if (c.exists) {
            std::filesystem::create_directories(config.data_dir);
            ASSERT_EQ(::chmod(config.data_dir.c_str(), c.mode), 0);
        }
        ::umask(022);
        auto loaded = load_app_state(config);
        ASSERT_TRUE(loaded) << loaded.error().text();
        state::save_state(config.data_dir, state::Data{});
        auto mode_of = [](const std::filesystem::path& path) {
            struct stat info {};
            EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
            EXPECT_TRUE(S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) << path;
            // The mask keeps the setuid, setgid and sticky bits as well, so any extra bit also
            // fails the comparison.
            return info.st_mode & 07777;
        };
        // Each case ends at 0700: a created directory, and an existing one narrowed from 0755 or
        // 0750.
        EXPECT_EQ(mode_of(config.data_dir), 0700u);
        for (const auto& entry : std::filesystem::directory_iterator(config.data_dir))
            EXPECT_EQ(mode_of(entry.path()), 0600u) << entry.path();
    }
}

}  // namespace
}  // namespace tamsel::shell
