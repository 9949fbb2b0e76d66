#include "platform/linux/sudoers_rule.hpp"

#include <unistd.h>

#include "platform/linux/linux_process_runner.hpp"
#include "support/testing.hpp"

namespace tamsel::platform {
namespace {

const std::filesystem::path TEMP = "/run/user/1000/tamsel/tamsel_hosts_tmp";

TEST(SudoersRule, NamesTheUserTheStagedCopyTheRenameTheFallbackAndTheFlush)
{
    auto line = sudoers_rule_line("alice", TEMP, "/etc/hosts");
    ASSERT_OK(line);
    EXPECT_EQ(*line,
              "alice ALL=(root) NOPASSWD: /usr/bin/install -m 644 "
              "/run/user/1000/tamsel/tamsel_hosts_tmp /etc/.hosts.tamsel_new, "
              "/bin/mv -f /etc/.hosts.tamsel_new /etc/hosts, "
              "/bin/cp /run/user/1000/tamsel/tamsel_hosts_tmp /etc/hosts, "
              "/bin/chmod 644 /etc/hosts, /usr/bin/resolvectl flush-caches, "
              "/usr/sbin/nscd -i hosts\n");
}

TEST(SudoersRule, WithTheWriteHelperNamesOnlyItsWriteFromTheOneFileAndTheFlush)
{
    auto line = sudoers_helper_rule_line("alice", "/usr/libexec/tamsel/tamsel-hosts-write",
                                         "write-hosts", "/run/user/1000/a b/tamsel_hosts_tmp");
    ASSERT_OK(line);
    EXPECT_EQ(*line,
              "alice ALL=(root) NOPASSWD: /usr/libexec/tamsel/tamsel-hosts-write write-hosts "
              "/run/user/1000/a\\ b/tamsel_hosts_tmp, /usr/bin/resolvectl flush-caches, "
              "/usr/sbin/nscd -i hosts\n");
    EXPECT_FALSE(sudoers_helper_rule_line("alice", "", "write-hosts", TEMP));
}

struct EscapeCase {
    std::string user;
    std::string temp;
    std::string user_word;
    std::string temp_word;
};

const EscapeCase ESCAPE_CASES[] = {
    {"a,b:c=d", "/home/a b/.cache/x", "a\\,b\\:c\\=d", "/home/a\\ b/.cache/x"},
    {"#1000", "/h/#c/x", "\\#1000", "/h/\\#c/x"},
    {"we!rd(\"x\")", "/h/*?[]!/x", "we\\!rd\\(\\\"x\\\"\\)", "/h/\\*\\?\\[\\]\\!/x"},
    {"back\\slash", "/h/a,b:c=d/x", "back\\\\slash", "/h/a\\,b\\:c\\=d/x"},
};

TEST(SudoersRule, EscapesEveryWordAsSudoersReadsIt)
{
    for (const auto& c : ESCAPE_CASES) {
        SCOPED_TRACE(c.user);
        auto line = sudoers_rule_line(c.user, c.temp, "/etc/hosts");
        ASSERT_OK(line);
        EXPECT_EQ(*line, c.user_word + " ALL=(root) NOPASSWD: /usr/bin/install -m 644 " +
                             c.temp_word + " /etc/.hosts.tamsel_new, /bin/mv -f " +
                             "/etc/.hosts.tamsel_new /etc/hosts, /bin/cp " + c.temp_word +
                             " /etc/hosts, /bin/chmod 644 /etc/hosts, /usr/bin/resolvectl "
                             "flush-caches, /usr/sbin/nscd -i hosts\n");
    }
}

TEST(SudoersRule, RefusesWordsARuleCannotHold)
{
    EXPECT_FALSE(sudoers_rule_line("", TEMP, "/etc/hosts"));
    EXPECT_FALSE(sudoers_rule_line("eve\nroot ALL=(ALL) NOPASSWD: ALL", TEMP, "/etc/hosts"));
    EXPECT_FALSE(sudoers_rule_line("alice", "/tmp/x\n/bin/sh", "/etc/hosts"));
    EXPECT_FALSE(sudoers_rule_line("alice", "/h/a\\b", "/etc/hosts"));
}

// The lines are fed to the real visudo where it is installed.
TEST(SudoersRule, EscapedLinesPassVisudo)
{
    if (access("/usr/sbin/visudo", X_OK) != 0) GTEST_SKIP() << "visudo is not installed";
    testing::TempDir dir;
    auto runner = make_linux_process_runner();
    for (const auto& c : ESCAPE_CASES) {
        SCOPED_TRACE(c.user);
        auto line = sudoers_rule_line(c.user, c.temp, "/etc/hosts");
        ASSERT_OK(line);
        testing::write_file(dir.path() / "rule", *line);
        auto outcome =
            runner->run({"/usr/sbin/visudo", "-c", "-q", "-f", (dir.path() / "rule").string()});
        ASSERT_OK(outcome);
        EXPECT_TRUE(outcome->success()) << outcome->error_text;
    }
}

}  // namespace
}  // namespace tamsel::platform
