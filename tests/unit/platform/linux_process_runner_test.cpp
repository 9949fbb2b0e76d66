/*
 * Checks the Linux process runner: arguments reach the program exactly as given, with no shell or
 * PATH search in between. The exit code and standard error come back in the outcome, and invalid
 * UTF-8 in standard error is replaced. An input file becomes standard input only when it is not a
 * symlink.
 */
#include "platform/linux/linux_process_runner.hpp"

#include "support/testing.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

TEST(LinuxProcessRunner, PassesArgumentsVerbatimAndReportsExitAndStandardError)
{
    auto runner = make_linux_process_runner();
    // sh -c makes "sh" the script's $0, so $@ holds the three arguments after it, and printf
    // writes each one followed by '|'; any quoting or expansion would change error_text, and the
    // "out" line on standard output must not appear in it.
    auto outcome = runner->run({"/bin/sh", "-c", "printf '%s|' \"$@\" >&2; echo out; exit 3", "sh",
                                "a b", "$(touch x)", "'; rm -rf /"});
    ASSERT_OK(outcome);
    EXPECT_EQ(outcome->exit_code, 3);
    EXPECT_FALSE(outcome->success());
    EXPECT_EQ(outcome->error_text, "a b|$(touch x)|'; rm -rf /|");
}

TEST(LinuxProcessRunner, ReplacesInvalidUtf8InStandardError)
{
    auto runner = make_linux_process_runner();
    // The first escape pair is a complete two-byte sequence and is kept; \377 can never begin a
    // sequence and \342\202 is cut off at the end, so each becomes one EF BF BD replacement
    // character.
    auto outcome =
        runner->run({"/bin/sh", "-c", "printf 'ok \\303\\251 bad \\377 cut \\342\\202' >&2"});
    ASSERT_OK(outcome);
    EXPECT_TRUE(outcome->success());
    EXPECT_EQ(outcome->error_text, "ok \xC3\xA9 bad \xEF\xBF\xBD cut \xEF\xBF\xBD");
}

TEST(LinuxProcessRunner, AProgramThatIsNotThereIsAnError)
{
    auto runner = make_linux_process_runner();
    // A missing program makes run itself fail instead of returning an outcome with a failing exit
    // code.
    EXPECT_FALSE(runner->run({"/nonexistent/program"}));
    // No PATH look-up: a bare name is not a program.
    EXPECT_FALSE(runner->run({"sh", "-c", "true"}));
}

// The input file is the program's standard input; a link in its place is not
// followed, and then nothing starts.
TEST(LinuxProcessRunner, GivesAFileAsStandardInputButNeverALink)
{
    testing::TempDir dir;
    const auto input = dir.path() / "input";
    testing::write_file(input, "line one\nline two\n");
    std::filesystem::create_symlink(input, dir.path() / "link");
    auto runner = make_linux_process_runner();

    auto echoed = runner->run_with_input({"/bin/sh", "-c", "cat >&2"}, input);
    ASSERT_OK(echoed);
    EXPECT_EQ(echoed->exit_code, 0);
    EXPECT_EQ(echoed->error_text, "line one\nline two\n");

    // The same file reached through a symlink makes run_with_input fail without starting the
    // program.
    EXPECT_FALSE(runner->run_with_input({"/bin/sh", "-c", "cat >&2"}, dir.path() / "link"));
    auto plain = runner->run({"/bin/sh", "-c", "cat >&2"});
    ASSERT_OK(plain);
    EXPECT_EQ(plain->error_text, "");  // /dev/null without an input file
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
