/*
 * Checks the one-line sudoers rule built from a user name and a helper path. The tests cover its
 * exact text, the backslash escaping of each character sudoers treats as special, and the user
 * names and paths that are refused. They also check that the real visudo accepts the escaped lines
 * where it is installed, and how the per-user rule files are named and recognised for removal.
 */
#include "platform/linux/sudoers_rule.hpp"

#include <unistd.h>

#include "platform/linux/linux_process_runner.hpp"
#include "support/testing.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

// An absolute helper path with no character that needs escaping, so the expected rule is just the
// user, the helper and the fixed commands joined.
const std::filesystem::path HELPER = "/usr/libexec/tamsel/tamsel-hosts-write";

// The rule lets sudo run the helper's write and the flushes, and nothing else:
// no general tool and no file of the user.
TEST(SudoersRule, NamesOnlyTheHelpersWriteAndTheFlushes)
{
    auto line = sudoers_helper_rule_line("alice", HELPER);
    ASSERT_OK(line);
    EXPECT_EQ(*line,
              "alice ALL=(root) NOPASSWD: /usr/libexec/tamsel/tamsel-hosts-write write-hosts, "
              "/usr/bin/resolvectl flush-caches, /usr/sbin/nscd -i hosts\n");
    // Each fragment is searched for anywhere in the line, so even "tmp" inside a path would fail
    // the test; the helper path above contains none of these fragments.
    for (const char* tool : {"install", "/bin/cp", "/bin/mv", "chmod", "/bin/sh", "ALL,", "tmp"})
        EXPECT_EQ(line->find(tool), std::string::npos) << tool;
}

// One input pair and the two words the rule must contain for it: user_word comes before ALL, and
// helper_word comes before write-hosts.
struct EscapeCase {
    std::string user;
    std::string helper;
    std::string user_word;
    std::string helper_word;
};

// Between them, the rows cover comma, colon, equals sign, space, hash, exclamation mark,
// parentheses, double quote and backslash. For example "a,b:c=d" becomes "a\,b\:c\=d", with one
// backslash added before each of the three, and a backslash in the user name is doubled.
const EscapeCase ESCAPE_CASES[] = {
    {"a,b:c=d", "/opt/a b/tamsel-hosts-write", "a\\,b\\:c\\=d", "/opt/a\\ b/tamsel-hosts-write"},
    {"#1000", "/opt/#c/x", "\\#1000", "/opt/\\#c/x"},
    {"we!rd(\"x\")", "/opt/x", "we\\!rd\\(\\\"x\\\"\\)", "/opt/x"},
    {"back\\slash", "/opt/a,b:c=d/x", "back\\\\slash", "/opt/a\\,b\\:c\\=d/x"},
};

TEST(SudoersRule, EscapesEveryWordAsSudoersReadsIt)
{
    // SCOPED_TRACE labels any failure with the user text of its row.
    for (const auto& c : ESCAPE_CASES) {
        SCOPED_TRACE(c.user);
        auto line = sudoers_helper_rule_line(c.user, c.helper);
        ASSERT_OK(line);
        // Only the two escaped words change between rows; the fixed commands after them are
        // expected unescaped and unchanged.
        EXPECT_EQ(*line, c.user_word + " ALL=(root) NOPASSWD: " + c.helper_word +
                             " write-hosts, /usr/bin/resolvectl flush-caches, /usr/sbin/nscd -i "
                             "hosts\n");
    }
}

TEST(SudoersRule, RefusesWordsARuleCannotHold)
{
    // An empty user leaves the rule without a subject. A newline in the user would start a second
    // rule line, so both must fail outright rather than be escaped.
    EXPECT_FALSE(sudoers_helper_rule_line("", HELPER));
    EXPECT_FALSE(sudoers_helper_rule_line("eve\nroot ALL=(ALL) NOPASSWD: ALL", HELPER));
    EXPECT_FALSE(sudoers_helper_rule_line("alice", "/tmp/x\n/bin/sh"));
    // A backslash is escaped when it is in the user name, but the same character in the helper
    // path is refused.
    EXPECT_FALSE(sudoers_helper_rule_line("alice", "/h/a\\b"));
    // A relative helper path is refused, and so is an empty one.
    EXPECT_FALSE(sudoers_helper_rule_line("alice", "tamsel-hosts-write"));
    EXPECT_FALSE(sudoers_helper_rule_line("alice", ""));
    // Wildcard and negation characters in the helper path are refused rather than escaped.
    for (const char* pattern : {"/opt/*/x", "/opt/?/x", "/opt/[a]/x", "/opt/!x"})
        EXPECT_FALSE(sudoers_helper_rule_line("alice", pattern)) << pattern;
}

// The lines are fed to the real visudo where it is installed.
TEST(SudoersRule, EscapedLinesPassVisudo)
{
    // The test is skipped, not failed, where visudo is missing, so it only checks hosts that have
    // sudo's syntax checker.
    if (access("/usr/sbin/visudo", X_OK) != 0) GTEST_SKIP() << "visudo is not installed";
    testing::TempDir dir;
    auto runner = make_linux_process_runner();
    for (const auto& c : ESCAPE_CASES) {
        SCOPED_TRACE(c.user);
        auto line = sudoers_helper_rule_line(c.user, c.helper);
        ASSERT_OK(line);
        // Each row overwrites the same file, so each visudo run checks exactly one rule line.
        testing::write_file(dir.path() / "rule", *line);
        // -c checks syntax only, -q keeps visudo quiet, and -f points it at the temporary file
        // instead of the system sudoers.
        auto outcome =
            runner->run({"/usr/sbin/visudo", "-c", "-q", "-f", (dir.path() / "rule").string()});
        ASSERT_OK(outcome);
        // ASSERT_OK only shows that visudo could be run. success() is its own verdict, and its
        // error text is printed when the check fails.
        EXPECT_TRUE(outcome->success()) << outcome->error_text;
    }
}

// One file per user, named so that sudo reads it; removal knows them all.
TEST(SudoersRule, EachUserHasAFileOfTheirOwnThatRemovalRecognises)
{
    // The file name is "tamsel-" followed by the numeric uid, placed in the given directory.
    EXPECT_EQ(user_rule_file("/etc/sudoers.d", 1000), "/etc/sudoers.d/tamsel-1000");
    // Only "tamsel" alone, or "tamsel-" followed by one or more digits, counts as the program's
    // own. A missing or non-numeric uid, a leading dot or a trailing tilde makes a name not the
    // program's.
    struct Case {
        const char* name;
        bool ours;
    } cases[] = {{"tamsel", true},         {"tamsel-1000", true}, {"tamsel-0", true},
                 {"tamsel-", false},       {"tamsel-10a", false}, {".tamsel-1000.new", false},
                 {"tamsel-1000~", false},  {"other", false},      {"tamselx", false}};
    for (const auto& c : cases) EXPECT_EQ(is_program_rule_file(c.name), c.ours) << c.name;
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
