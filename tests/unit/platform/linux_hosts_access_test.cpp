#include "platform/linux/linux_hosts_access.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "base/file_replace.hpp"
#include "base/file_rewrite.hpp"
#include "platform/linux/linux_process_runner.hpp"
#include "platform/linux/pkexec_outcome.hpp"
#include "platform/linux/sudoers_rule.hpp"
#include "platform/sim/recording_process_runner.hpp"
#include "support/hosts_read.hpp"
#include "support/testing.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;
using sim::RecordingProcessRunner;

const std::string HELPER = "/usr/libexec/tamsel/tamsel-hosts-write";
const Argv SUDO_WRITE{"/usr/bin/sudo", "-n", HELPER, "write-hosts"};
// pkexec never asks on the terminal the program was started from.
const Argv PKEXEC_WRITE{"/usr/bin/pkexec", "--disable-internal-agent", HELPER, "write-hosts"};
const Argv PKEXEC_INSTALL{"/usr/bin/pkexec", "--disable-internal-agent", HELPER, "install-rule"};

// pkexec's own words (its exit status and standard error) for each way a prompt ends.
const std::string NO_AGENT =
    "Error executing command as another user: No authentication agent found.\n";
const std::string NO_TERMINAL_AGENT =
    "Error creating textual authentication agent: Error opening current controlling terminal "
    "for the process (`/dev/tty'): No such device or address\n";
const std::string NOT_AUTHORISED =
    "Error executing command as another user: Not authorized\n\nThis incident has been "
    "reported.\n";
const std::string DISMISSED = "Error executing command as another user: Request dismissed\n";
const std::string NO_POLKIT_SERVICE =
    "Error getting authority: Error initializing authority: Could not connect: No such file or "
    "directory\n";

ProcessOutcome exited(int code, std::string error_text = {})
{
    return ProcessOutcome{code, std::move(error_text)};
}

// Runs `body` in a child process as the user nobody (root gives its ids away;
// anyone else is unprivileged already); answers its exit status.
int as_unprivileged_user(const std::function<int()>& body)
{
    if (geteuid() != 0) return body();
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

class LinuxHostsAccessTest : public ::testing::Test {
protected:
    LinuxHostsAccessTest()
    {
        paths_.hosts_file = dir_.path() / "hosts";
        paths_.rule_file = dir_.path() / "sudoers.d" / "tamsel-1000";
        paths_.temp_dir = dir_.path() / "private";
        paths_.resolved_dir = dir_.path() / "resolve";
        paths_.nscd_socket = dir_.path() / "nscd-socket";
        paths_.write_lock = dir_.path() / "write.lock";
        fs::create_directory(dir_.path() / "sudoers.d");
        testing::write_file(paths_.hosts_file, "127.0.0.1 localhost\n");
        // The system's hosts file through the trusted helper: the runner only
        // records, so the file is never written.
        system_ = paths_;
        system_.hosts_file = "/etc/hosts";
        system_.write_helper = HELPER;
    }

    HostsAccess& access()
    {
        if (!access_) access_ = make_linux_hosts_access(runner_, system_, "alice");
        return *access_;
    }

    void install_rule() { testing::write_file(paths_.rule_file, "rule\n"); }
    std::string hosts_temp() const { return (paths_.temp_dir / "tamsel_hosts_tmp").string(); }
    // The stamp of the hosts file as it is now: a write made from it.
    FileStamp as_read() const { return stamp_of_path(access_paths().hosts_file).value(); }
    const LinuxHostsPaths& access_paths() const { return system_; }

    // Answers each program by its argv[0] ("sudo" for sudo) and the word after
    // the helper's path.
    void respond(std::map<std::string, Result<ProcessOutcome>> by_program)
    {
        runner_.set_responder([by_program](const Argv& argv) -> Result<ProcessOutcome> {
            const auto helper = std::find(argv.begin(), argv.end(), HELPER);
            const std::string word =
                helper != argv.end() && helper + 1 != argv.end() ? *(helper + 1) : "";
            const std::string key = (argv[0] == "/usr/bin/sudo" ? "sudo" : argv[0]) + " " + word;
            auto found = by_program.find(key);
            return found == by_program.end() ? Result<ProcessOutcome>(exited(0)) : found->second;
        });
    }

    testing::TempDir dir_;
    LinuxHostsPaths paths_;
    LinuxHostsPaths system_;
    RecordingProcessRunner runner_;
    std::unique_ptr<HostsAccess> access_;
};

// With the user's rule, sudo runs the helper's write and nothing else; the new
// text is the helper's standard input, never a path on its command line.
TEST_F(LinuxHostsAccessTest, WithTheRuleSudoRunsOnlyTheHelpersWriteWithTheTextAsItsInput)
{
    install_rule();
    respond({});
    ASSERT_OK(access().write_hosts_file("new text\n", as_read()));
    EXPECT_EQ(runner_.calls(), std::vector<Argv>{SUDO_WRITE});
    EXPECT_EQ(runner_.inputs(), std::vector<std::string>{"new text\n"});
    EXPECT_FALSE(fs::exists(hosts_temp()));
    struct stat info {};
    ASSERT_EQ(stat(paths_.temp_dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(access().sudoers_rule_installed());
}

TEST_F(LinuxHostsAccessTest, WhatTheHelpersWriteCameTo)
{
    struct Case {
        const char* name;
        Result<ProcessOutcome> write;
        std::string code;  // empty: success
        std::string message;
    } cases[] = {
        {"written", exited(0), "", ""},
        {"the lines outside changed meanwhile", exited(3, "nothing was written\n"),
         "hosts_changed", "nothing was written\n"},
        {"refused", exited(1, "line 2 is not a blocked name\n"), "io",
         "sudo write failed: line 2 is not a blocked name\n"},
        {"sudo not started", fail(Error{"io", "/usr/bin/sudo: No such file"}), "io",
         "sudo write failed: io: /usr/bin/sudo: No such file"},
    };
    install_rule();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        respond({{"sudo write-hosts", c.write}});
        auto written = access().write_hosts_file("x", as_read());
        EXPECT_EQ(written ? std::string() : written.error().code, c.code);
        if (!written) {
            EXPECT_EQ(written.error().message, c.message);
        }
        EXPECT_EQ(runner_.calls().back(), SUDO_WRITE);
        EXPECT_FALSE(fs::exists(hosts_temp()));
    }
}

// Without the rule, a write asks for the rule first. Any "no" to the rule, and
// any failure of its installation, leaves the administrator's single write of
// this text as the next prompt; a prompt that nobody could show ends the write
// with what is missing, and is not taken for the user's "no".
TEST_F(LinuxHostsAccessTest, AFailedInstallationFallsBackToTheSingleWriteUnlessNobodyWasAsked)
{
    struct Case {
        const char* name;
        Result<ProcessOutcome> install;
        Result<ProcessOutcome> prompted_write;
        std::string code;     // empty: written
        std::string message;  // of the failure
        std::vector<Argv> calls;
    } cases[] = {
        {"installed, then sudo", exited(0), exited(0), "", "", {PKEXEC_INSTALL, SUDO_WRITE}},
        {"install failed, single write accepted", exited(1, "visudo: parse error\n"), exited(0),
         "", "", {PKEXEC_INSTALL, PKEXEC_WRITE}},
        {"rule refused, single write accepted", exited(127, NOT_AUTHORISED), exited(0), "", "",
         {PKEXEC_INSTALL, PKEXEC_WRITE}},
        {"rule dismissed, single write accepted", exited(126, DISMISSED), exited(0), "", "",
         {PKEXEC_INSTALL, PKEXEC_WRITE}},
        {"rule dismissed, single write dismissed too", exited(126, DISMISSED),
         exited(126, DISMISSED), "cancelled",
         "Elevated write failed: Error executing command as another user: Request dismissed",
         {PKEXEC_INSTALL, PKEXEC_WRITE}},
        {"install failed, single write refused", exited(1), exited(127, NOT_AUTHORISED),
         "cancelled",
         "Elevated write failed: Error executing command as another user: Not authorized\n\n"
         "This incident has been reported.",
         {PKEXEC_INSTALL, PKEXEC_WRITE}},
        {"rule dismissed, the helper refused the text", exited(126, DISMISSED),
         exited(1, "tamsel-hosts-write: nothing was written: line 2\n"), "io",
         "Elevated write failed: tamsel-hosts-write: nothing was written: line 2",
         {PKEXEC_INSTALL, PKEXEC_WRITE}},
        {"rule dismissed, the file changed meanwhile", exited(126, DISMISSED),
         exited(3, "nothing was written\n"), "hosts_changed", "nothing was written\n",
         {PKEXEC_INSTALL, PKEXEC_WRITE}},
        // Nobody could be asked: the single write could not be shown either.
        {"no pkexec", fail(Error{"io", "enoent"}), exited(0), "prompt_unavailable",
         std::string(NO_PKEXEC_MESSAGE), {PKEXEC_INSTALL}},
        {"no agent in the session", exited(127, NO_AGENT), exited(0), "prompt_unavailable",
         std::string(NO_PROMPT_AGENT_MESSAGE), {PKEXEC_INSTALL}},
        {"no agent, none on a terminal", exited(127, NO_TERMINAL_AGENT), exited(0),
         "prompt_unavailable", std::string(NO_PROMPT_AGENT_MESSAGE), {PKEXEC_INSTALL}},
        {"no polkit service on the machine", exited(127, NO_POLKIT_SERVICE), exited(0),
         "prompt_unavailable", std::string(NO_POLKIT_SERVICE_MESSAGE), {PKEXEC_INSTALL}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        access_.reset();
        respond({{"/usr/bin/pkexec install-rule", c.install},
                 {"/usr/bin/pkexec write-hosts", c.prompted_write}});
        const size_t before = runner_.calls().size();
        auto written = access().write_hosts_file("x\n", as_read());
        EXPECT_EQ(written ? std::string() : written.error().code, c.code);
        if (!written) {
            EXPECT_EQ(written.error().message, c.message);
        }
        const auto calls = runner_.calls();
        EXPECT_EQ(std::vector<Argv>(calls.begin() + static_cast<long>(before), calls.end()),
                  c.calls);
        if (c.calls.size() > 1) {
            EXPECT_EQ(runner_.inputs().back(), "x\n");
        }
        EXPECT_FALSE(fs::exists(hosts_temp()));
    }
}

// Once the user said no to the rule, the later writes of the run ask for
// themselves only; asking for the rule again (the permission request) shows its
// prompt, and a rule installed then is used. A prompt nobody could show is no
// "no": the next write asks for the rule again.
TEST_F(LinuxHostsAccessTest, AfterTheRuleWasRefusedWritesAskOnlyForThemselves)
{
    respond({{"/usr/bin/pkexec install-rule", exited(127, NO_AGENT)}});
    auto unasked = access().write_hosts_file("a\n", as_read());
    ASSERT_FALSE(unasked);
    EXPECT_EQ(unasked.error().code, "prompt_unavailable");

    respond({{"/usr/bin/pkexec install-rule", exited(126, DISMISSED)}});
    ASSERT_OK(access().write_hosts_file("b\n", as_read()));
    ASSERT_OK(access().write_hosts_file("c\n", as_read()));
    EXPECT_EQ(runner_.calls(), (std::vector<Argv>{PKEXEC_INSTALL, PKEXEC_INSTALL, PKEXEC_WRITE,
                                                  PKEXEC_WRITE}));
    // (The installation has no standard input.)
    EXPECT_EQ(runner_.inputs(), (std::vector<std::string>{"", "", "b\n", "c\n"}));

    respond({});
    ASSERT_OK(access().install_sudoers_rule());
    install_rule();  // what the accepted prompt put in place
    ASSERT_OK(access().write_hosts_file("d\n", as_read()));
    const auto calls = runner_.calls();
    EXPECT_EQ(std::vector<Argv>(calls.begin() + 4, calls.end()),
              (std::vector<Argv>{PKEXEC_INSTALL, SUDO_WRITE}));
    EXPECT_EQ(runner_.inputs().back(), "d\n");
}

TEST_F(LinuxHostsAccessTest, WithoutTheRuleEveryWriteAsksAndNothingIsInstalled)
{
    access_ = make_linux_hosts_access(runner_, system_, "alice", HostsPrivilege::PromptEachWrite);
    install_rule();  // a rule from an earlier run is not used either
    respond({{"/usr/bin/pkexec write-hosts", exited(126, "dismissed\n")}});
    auto refused = access().write_hosts_file("a\n", as_read());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "cancelled");
    EXPECT_EQ(refused.error().message, "Elevated write failed: dismissed");
    respond({});
    ASSERT_OK(access().write_hosts_file("b\n", as_read()));
    EXPECT_EQ(runner_.calls(), (std::vector<Argv>{PKEXEC_WRITE, PKEXEC_WRITE}));
    EXPECT_EQ(runner_.inputs(), (std::vector<std::string>{"a\n", "b\n"}));
    EXPECT_FALSE(access().sudoers_rule_installed());
    EXPECT_FALSE(access().install_sudoers_rule());
    EXPECT_EQ(runner_.calls().size(), 2u);
}

// Without the trusted helper nothing ever runs as root: a user's Tamsel
// writes a hosts file only where it may write it itself, and otherwise says
// what to install. The helper serves /etc/hosts alone.
TEST_F(LinuxHostsAccessTest, WithoutATrustedHelperNothingRunsAsRoot)
{
    enum class Setup { SystemFileNoHelper, OthersFileWithHelper, OwnFileWithHelper, OwnLinkNoHelper };
    struct Case {
        const char* name;
        Setup setup;
        bool written;
    } cases[] = {
        {"/etc/hosts without the helper", Setup::SystemFileNoHelper, false},
        {"root's file elsewhere, with the helper", Setup::OthersFileWithHelper, false},
        {"the user's own file", Setup::OwnFileWithHelper, true},
        {"a link to the user's own file", Setup::OwnLinkNoHelper, true},
    };
    const fs::path own = dir_.path() / "own";
    fs::create_directory(own);
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int failed_step = as_unprivileged_user([&]() -> int {
            LinuxHostsPaths paths = paths_;
            paths.temp_dir = own / "private";
            switch (c.setup) {
            case Setup::SystemFileNoHelper:
                paths.hosts_file = "/etc/hosts";
                break;
            case Setup::OthersFileWithHelper:
                paths.write_helper = HELPER;
                if (::access(paths.hosts_file.c_str(), W_OK) == 0) return 0;  // not root's
                break;
            case Setup::OwnFileWithHelper:
                paths.write_helper = HELPER;
                paths.hosts_file = own / "hosts";
                testing::write_file(paths.hosts_file, "127.0.0.1 localhost\n");
                break;
            case Setup::OwnLinkNoHelper:
                testing::write_file(own / "real", "127.0.0.1 localhost\n");
                paths.hosts_file = own / "link";
                fs::remove(paths.hosts_file);
                fs::create_symlink(own / "real", paths.hosts_file);
                break;
            }
            RecordingProcessRunner runner;
            auto hosts = make_linux_hosts_access(runner, paths, "nobody");
            const std::string before = testing::read_file(file_behind(paths.hosts_file));
            auto written = hosts->write_hosts_file(
                "127.0.0.1 localhost\n0.0.0.0 a.example\n", stamp_of_path(paths.hosts_file).value());
            if (!runner.calls().empty()) return 1;
            if (written.has_value() != c.written) return 2;
            if (c.written) {
                if (testing::read_file(paths.hosts_file) != "127.0.0.1 localhost\n0.0.0.0 a.example\n")
                    return 3;
                if (c.setup == Setup::OwnLinkNoHelper && !fs::is_symlink(paths.hosts_file)) return 4;
                return hosts->sudoers_rule_installed() ? 0 : 5;
            }
            if (written.error().code != NO_WRITE_HELPER) return 6;
            if (c.setup == Setup::SystemFileNoHelper &&
                written.error().message.find("Install the tamsel package") == std::string::npos)
                return 7;
            if (testing::read_file(file_behind(paths.hosts_file)) != before) return 8;
            if (hosts->sudoers_rule_installed()) return 9;
            auto rule = hosts->install_sudoers_rule();
            if (rule || rule.error().code != NO_WRITE_HELPER) return 10;
            return runner.calls().empty() ? 0 : 11;
        });
        EXPECT_EQ(failed_step, 0);
    }
}

// Where the rule's directory is closed to the user, whether the rule is there
// cannot be seen: the program knows only the rule its own prompt installed,
// and after that prompt the writes go through sudo without asking again.
TEST_F(LinuxHostsAccessTest, BehindAClosedRuleDirectoryOnlyTheRuleThisRunInstalledIsKnown)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to close a directory to another user";
    const fs::path closed = dir_.path() / "closed";
    fs::create_directory(closed);
    ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
    testing::write_file(closed / "tamsel-65534", "rule\n");  // from an earlier run
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    const fs::path own = dir_.path() / "own";
    fs::create_directory(own);
    ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
    const int failed_step = as_unprivileged_user([&]() -> int {
        LinuxHostsPaths paths = system_;
        paths.rule_file = closed / "tamsel-65534";
        paths.temp_dir = own / "private";
        RecordingProcessRunner runner;
        auto hosts = make_linux_hosts_access(runner, paths, "nobody");
        if (hosts->sudoers_rule_installed()) return 1;  // cannot be seen
        const FileStamp read = stamp_of_path("/etc/hosts").value();
        if (!hosts->write_hosts_file("a\n", read)) return 2;
        if (!hosts->sudoers_rule_installed()) return 3;
        if (!hosts->write_hosts_file("b\n", read)) return 4;
        const Argv pkexec_install{"/usr/bin/pkexec", "--disable-internal-agent", HELPER,
                                  "install-rule"};
        if (runner.calls() != std::vector<Argv>{pkexec_install, SUDO_WRITE, SUDO_WRITE}) return 5;
        return 0;
    });
    EXPECT_EQ(failed_step, 0);
}

// A program that learned it is being removed writes nothing any more.
TEST_F(LinuxHostsAccessTest, NothingIsWrittenOnceWritingWasStopped)
{
    bool removing = false;
    system_.stop_writing = [&removing] { return removing; };
    install_rule();
    respond({});
    ASSERT_OK(access().write_hosts_file("a\n", as_read()));
    removing = true;
    auto refused = access().write_hosts_file("b\n", as_read());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("being removed"), std::string::npos);
    EXPECT_EQ(runner_.calls(), std::vector<Argv>{SUDO_WRITE});
}

// As root the file is replaced by the program itself, and replacing it changes
// only its bytes: a link stays a link to the file it named, and the file keeps
// its mode and owner.
TEST_F(LinuxHostsAccessTest, AsRootWritesTheFileItselfKeepingLinkModeAndOwner)
{
    const std::string text = "127.0.0.1 localhost\n0.0.0.0 a.example\n";
    struct Case {
        const char* what;
        bool linked;
        mode_t mode;
    };
    for (const auto& c : {Case{"plain file", false, 0640}, Case{"link to the file", true, 0600}}) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        const fs::path real = dir.path() / "etc-real" / "hosts";
        fs::create_directories(real.parent_path());
        testing::write_file(real, "127.0.0.1 localhost\n");
        ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
        paths_.hosts_file = real;
        if (c.linked) {
            paths_.hosts_file = dir.path() / "hosts";
            fs::create_symlink(real, paths_.hosts_file);
        }
        access_ = make_linux_hosts_access(runner_, paths_, "root", HostsPrivilege::Root);
        struct stat before {};
        ASSERT_EQ(stat(real.c_str(), &before), 0);

        ASSERT_OK(access().write_hosts_file(text, stamp_of_path(paths_.hosts_file).value()));
        EXPECT_EQ(fs::is_symlink(paths_.hosts_file), c.linked);
        EXPECT_EQ(testing::read_file(real), text);
        struct stat after {};
        ASSERT_EQ(stat(real.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_NE(after.st_ino, before.st_ino) << "renamed into place";
        EXPECT_FALSE(fs::exists(rewrite_temp_path(real)));
    }
    EXPECT_TRUE(access().sudoers_rule_installed());
    EXPECT_OK(access().install_sudoers_rule());
    EXPECT_TRUE(runner_.calls().empty());
    EXPECT_FALSE(fs::exists(paths_.rule_file));
}

TEST_F(LinuxHostsAccessTest, TempFileThatCannotBeWrittenEndsTheWrite)
{
    testing::write_file(dir_.path() / "file", "");
    system_.temp_dir = dir_.path() / "file" / "sub";
    install_rule();
    auto written = access().write_hosts_file("x", as_read());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "Failed to write temp hosts file");
    EXPECT_TRUE(runner_.calls().empty());
}

TEST_F(LinuxHostsAccessTest, FlushesTheCachesThatRunWithThePrivilegesAtHand)
{
    const Argv resolved{"/usr/bin/resolvectl", "flush-caches"};
    const Argv nscd{"/usr/sbin/nscd", "-i", "hosts"};
    const auto sudo = [](Argv argv) {
        argv.insert(argv.begin(), {"/usr/bin/sudo", "-n"});
        return argv;
    };
    struct Case {
        const char* name;
        bool resolved_runs;
        bool nscd_runs;
        HostsPrivilege privilege;
        bool rule_installed;
        std::vector<Argv> calls;
    } cases[] = {
        {"neither runs", false, false, HostsPrivilege::Rule, true, {}},
        {"resolved, rule", true, false, HostsPrivilege::Rule, true, {sudo(resolved)}},
        {"resolved, no rule", true, false, HostsPrivilege::Rule, false, {resolved}},
        {"both, rule", true, true, HostsPrivilege::Rule, true, {sudo(resolved), sudo(nscd)}},
        // Only root may invalidate nscd's cache; without the rule it is left alone.
        {"nscd, no rule", false, true, HostsPrivilege::PromptEachWrite, false, {}},
        {"both, root", true, true, HostsPrivilege::Root, true, {resolved, nscd}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(paths_.resolved_dir);
        fs::remove(paths_.nscd_socket);
        if (c.resolved_runs) fs::create_directory(paths_.resolved_dir);
        if (c.nscd_runs) testing::write_file(paths_.nscd_socket, "");
        RecordingProcessRunner runner;
        auto hosts = make_linux_hosts_access(runner, system_, "alice", c.privilege);
        hosts->flush_dns_cache(c.rule_installed);
        EXPECT_EQ(runner.calls(), c.calls);
    }
}

TEST_F(LinuxHostsAccessTest, ReadsTheHostsFileAndTellsWhetherTheRuleExists)
{
    auto hosts = make_linux_hosts_access(runner_, paths_, "alice");
    EXPECT_EQ(testing::read_hosts_text(*hosts).value(), "127.0.0.1 localhost\n");
    std::string pieces;
    const auto collect = [&](std::string_view piece) {
        pieces += piece;
        return true;
    };
    ASSERT_TRUE(hosts->read_hosts_file_in_pieces(collect));
    EXPECT_EQ(pieces, "127.0.0.1 localhost\n");
    EXPECT_FALSE(access().sudoers_rule_installed());
    install_rule();
    EXPECT_TRUE(access().sudoers_rule_installed());
    // No file holds no lines; a file that is there but cannot be read is an error.
    fs::remove(paths_.hosts_file);
    EXPECT_EQ(testing::read_hosts_text(*hosts).value(), "");
    pieces.clear();
    ASSERT_TRUE(hosts->read_hosts_file_in_pieces(collect));
    EXPECT_EQ(pieces, "");
    fs::create_directory(paths_.hosts_file);
    EXPECT_FALSE(testing::read_hosts_text(*hosts));
    EXPECT_FALSE(hosts->read_hosts_file_in_pieces(collect));
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
