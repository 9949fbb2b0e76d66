/*
 * Tests the Linux link opener, which hands each link to an opener program through a process runner
 * on a thread of its own. A recording runner stands in for real processes, and wait_for_calls
 * polls it until the expected runs have arrived. The cases check three things: each link travels
 * as a single argument after the program path, the default program is the fixed /usr/bin/xdg-open,
 * and a missing or non-executable program is refused with an "io" error before anything runs. They
 * also check that a run that fails does not turn into an error for the caller.
 */
#include "platform/linux/xdg_link_opener.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/sim/recording_process_runner.hpp"
#include "support/testing.hpp"

namespace tamsel::platform {
namespace {

using namespace std::chrono_literals;
using Argv = std::vector<std::string>;
using sim::RecordingProcessRunner;

// The opener runs the program on a thread of its own: wait for the runs to arrive.
std::vector<Argv> wait_for_calls(const RecordingProcessRunner& runner, size_t count)
{
    // A ten-second deadline, polled every 5 ms, so a lost run makes the comparison fail instead of
    // hanging the test.
    auto until = std::chrono::steady_clock::now() + 10s;
    while (runner.calls().size() < count && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    // The calls are read once more after the loop, so the result can still be short of count if
    // the deadline passed.
    auto calls = runner.calls();
    // Runs from separate threads can arrive in any order, so the calls are sorted, and callers
    // sort their expected lists the same way.
    std::sort(calls.begin(), calls.end());
    return calls;
}

std::filesystem::path make_program(const tamsel::testing::TempDir& dir,
                                   std::filesystem::perms perms)
{
    auto path = dir.path() / "xdg-open";
    // A minimal script; the cases vary only its permissions: owner_all passes the opener's check,
    // and read-write alone fails it.
    tamsel::testing::write_file(path, "#!/bin/sh\n");
    std::filesystem::permissions(path, perms);
    return path;
}

TEST(XdgLinkOpener, RunsTheOpenerAtItsPathWithTheLinkAsItsOneArgument)
{
    tamsel::testing::TempDir dir;
    const auto program = make_program(dir, std::filesystem::perms::owner_all);
    RecordingProcessRunner runner;
    auto opener = linux_desktop::make_xdg_link_opener(runner, program);

    // Whatever a link holds reaches the opener as one argument, never a shell.
    const Argv links = {
        "https://pay.example.test/checkout?amount=20&x=%20y",
        "https://example.test/a b;$(touch pwned)|`id` > /tmp/x",
        "https://example.test/'quoted' \"twice\"\nsecond line",
    };
    // open_link returns once the run is handed off, so the runs are collected afterwards with
    // wait_for_calls.
    for (const auto& link : links) EXPECT_OK(opener->open_link(link));

    std::vector<Argv> expected;
    // Each expected run has exactly two arguments: the program path as given, and the link
    // untouched, with its quotes, newline and shell characters included.
    for (const auto& link : links) expected.push_back({program.string(), link});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(wait_for_calls(runner, links.size()), expected);
}

TEST(XdgLinkOpener, TheDefaultOpenerIsXdgOpenInUsrBin)
{
    RecordingProcessRunner runner;
    auto opener = linux_desktop::make_xdg_link_opener(runner);
    const std::string link = "https://example.test/";
    auto opened = opener->open_link(link);
    // The expected outcome depends on the host: whether /usr/bin/xdg-open is executable here
    // decides which branch is checked.
    if (::access("/usr/bin/xdg-open", X_OK) == 0) {
        ASSERT_OK(opened);
        EXPECT_EQ(wait_for_calls(runner, 1), (std::vector<Argv>{{"/usr/bin/xdg-open", link}}));
    } else {
        // Not installed here: refused before anything runs, never looked up elsewhere.
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code, "io");
        EXPECT_TRUE(runner.calls().empty());
    }
}

TEST(XdgLinkOpener, AnOpenerThatCannotRunIsAnErrorAndRunsNothing)
{
    tamsel::testing::TempDir dir;
    // One path whose directory does not exist, and one file without execute permission; both must
    // be refused before any run.
    const std::filesystem::path cases[] = {
        dir.path() / "missing" / "xdg-open",
        make_program(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write),
    };
    for (const auto& program : cases) {
        // A new runner for each case, so the empty-calls check only sees the runs of that case.
        RecordingProcessRunner runner;
        auto opener = linux_desktop::make_xdg_link_opener(runner, program);
        auto opened = opener->open_link("https://example.test/");
        ASSERT_FALSE(opened) << program;
        EXPECT_EQ(opened.error().code, "io") << program;
        EXPECT_TRUE(runner.calls().empty()) << program;
    }
}

TEST(XdgLinkOpener, AFailedStartIsNotTheCallersError)
{
    tamsel::testing::TempDir dir;
    const auto program = make_program(dir, std::filesystem::perms::owner_all);
    RecordingProcessRunner runner;
    // Every run reports a start failure.
    runner.set_responder([](const Argv&) -> Result<ProcessOutcome> {
        return fail("io", "No such file or directory");
    });
    auto opener = linux_desktop::make_xdg_link_opener(runner, program);
    // The caller does not wait for the browser; the failure only reaches the log.
    EXPECT_OK(opener->open_link("https://example.test/"));
    // The run was still attempted exactly once, even though open_link reported success.
    EXPECT_EQ(wait_for_calls(runner, 1).size(), 1u);
}

}  // namespace
}  // namespace tamsel::platform
