#include "platform/linux/linux_hosts_access.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "platform/linux/linux_process_runner.hpp"
#include "platform/linux/pkexec_outcome.hpp"
#include "platform/linux/sudoers_rule.hpp"
#include "platform/sim/recording_process_runner.hpp"
#include "support/testing.hpp"

namespace tamsel::platform {
namespace {

namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

const std::string SCRIPT =
    "/usr/bin/install -m 644 -- \"$1\" \"$3\" && /bin/sync -- \"$3\" && "
    "{ /bin/mv -f -- \"$3\" \"$2\" || { /bin/cp -- \"$1\" \"$2\" && /bin/chmod 644 -- \"$2\"; }; }";

ProcessOutcome exited(int code, std::string error_text = {})
{
    return ProcessOutcome{code, std::move(error_text)};
}

class LinuxHostsAccessTest : public ::testing::Test {
protected:
    LinuxHostsAccessTest()
    {
        paths_.hosts_file = dir_.path() / "hosts";
        paths_.rule_file = dir_.path() / "sudoers.d" / "tamsel";
        paths_.temp_dir = dir_.path() / "private";
        paths_.resolved_dir = dir_.path() / "resolve";
        paths_.nscd_socket = dir_.path() / "nscd-socket";
        fs::create_directory(dir_.path() / "sudoers.d");
        testing::write_file(paths_.hosts_file, "127.0.0.1 localhost\n");
    }

    HostsAccess& access()
    {
        if (!access_) access_ = make_linux_hosts_access(runner_, paths_, "alice");
        return *access_;
    }

    void install_rule() { testing::write_file(paths_.rule_file, "rule\n"); }
    std::string hosts_temp() const { return (paths_.temp_dir / "tamsel_hosts_tmp").string(); }
    std::string rule_temp() const { return (paths_.temp_dir / "tamsel_sudoers_tmp").string(); }
    std::string staged() const { return staged_hosts_path(paths_.hosts_file).string(); }
    Argv sudo_install() const
    {
        return {"/usr/bin/sudo", "-n", "/usr/bin/install", "-m", "644", hosts_temp(), staged()};
    }
    Argv sudo_mv() const
    {
        return {"/usr/bin/sudo", "-n", "/bin/mv", "-f", staged(), paths_.hosts_file};
    }
    Argv sudo_cp() const
    {
        return {"/usr/bin/sudo", "-n", "/bin/cp", hosts_temp(), paths_.hosts_file};
    }
    Argv sudo_chmod() const
    {
        return {"/usr/bin/sudo", "-n", "/bin/chmod", "644", paths_.hosts_file};
    }
    // The stamp of the hosts file as it is now: a write made from it.
    FileStamp as_read() const { return stamp_of_path(paths_.hosts_file).value(); }
    Argv visudo() const { return {"/usr/sbin/visudo", "-c", "-q", "-f", rule_temp()}; }
    Argv pkexec_install() const
    {
        return {"/usr/bin/pkexec", "--disable-internal-agent",
                "/usr/bin/install", "-m",
                "0440",            "-o",
                "root",            "-g",
                "root",            rule_temp(),
                paths_.rule_file};
    }
    Argv pkexec_write() const
    {
        return {"/usr/bin/pkexec", "--disable-internal-agent", "/bin/sh", "-c", SCRIPT, "sh",
                hosts_temp(),      paths_.hosts_file,          staged()};
    }

    // Answers each program by its argv[0] and its first argument that is not an
    // option of pkexec; keeps the temporary files as they were when a program was
    // asked to copy them.
    void respond(std::map<std::string, Result<ProcessOutcome>> by_program)
    {
        runner_.set_responder([this, by_program](const Argv& argv) -> Result<ProcessOutcome> {
            std::string key = argv[0] + " " + (argv.size() > 1 ? argv[1] : "");
            if (argv[0] == "/usr/bin/sudo") key = "sudo " + argv[2];
            if (argv[0] == "/usr/bin/pkexec" && argv.size() > 2 && argv[1].starts_with("--"))
                key = argv[0] + " " + argv[2];
            for (const auto& path : {hosts_temp(), rule_temp()})
                if (std::find(argv.begin(), argv.end(), path) != argv.end())
                    seen_[path] = testing::read_file(path);
            auto found = by_program.find(key);
            return found == by_program.end() ? Result<ProcessOutcome>(exited(0)) : found->second;
        });
    }

    testing::TempDir dir_;
    LinuxHostsPaths paths_;
    RecordingProcessRunner runner_;
    std::unique_ptr<HostsAccess> access_;
    std::map<std::string, std::string> seen_;
};

TEST_F(LinuxHostsAccessTest, WithTheRuleStagesBesideTheHostsFileAndRenames)
{
    install_rule();
    respond({});
    ASSERT_OK(access().write_hosts_file("new text\n", as_read()));
    EXPECT_EQ(runner_.calls(), (std::vector<Argv>{sudo_install(), sudo_mv()}));
    EXPECT_EQ(seen_[hosts_temp()], "new text\n");
    EXPECT_FALSE(fs::exists(hosts_temp()));
    struct stat info {};
    ASSERT_EQ(stat(paths_.temp_dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(LinuxHostsAccessTest, ARenameThatCannotWorkFallsBackToCopyingIntoTheFile)
{
    install_rule();
    respond({{"sudo /bin/mv", exited(1, "mv: cannot move: Device or resource busy\n")}});
    ASSERT_OK(access().write_hosts_file("new text\n", as_read()));
    EXPECT_EQ(runner_.calls(),
              (std::vector<Argv>{sudo_install(), sudo_mv(), sudo_cp(), sudo_chmod()}));
    EXPECT_EQ(seen_[hosts_temp()], "new text\n");
    EXPECT_FALSE(fs::exists(hosts_temp()));
}

TEST_F(LinuxHostsAccessTest, FailuresOfTheSudoCopy)
{
    struct Case {
        const char* name;
        Result<ProcessOutcome> copy;
        std::string message;
    } cases[] = {
        {"not started", fail(Error{"io", "/usr/bin/sudo: No such file"}),
         "Failed to execute sudo cp"},
        {"refused", exited(1, "sudo: a password is required\n"),
         "sudo cp failed: sudo: a password is required\n"},
    };
    install_rule();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        respond({{"sudo /usr/bin/install", c.copy}});
        auto written = access().write_hosts_file("x", as_read());
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message, c.message);
        // Removed at once: nothing of a failed write is left behind.
        EXPECT_FALSE(fs::exists(hosts_temp()));
        // A staging copy that failed (a full disk, say) never falls back to
        // writing into the hosts file.
        EXPECT_EQ(runner_.calls().back(), sudo_install());
    }
}

TEST_F(LinuxHostsAccessTest, WithoutTheRuleInstallsItThenCopies)
{
    respond({{"sudo /usr/bin/install", exited(1, "denied")}});
    auto written = access().write_hosts_file("x", as_read());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, "sudo cp failed after sudoers install: denied");
    EXPECT_EQ(runner_.calls(), (std::vector<Argv>{visudo(), pkexec_install(), sudo_install()}));
    auto line = sudoers_rule_line("alice", hosts_temp(), paths_.hosts_file);
    ASSERT_OK(line);
    EXPECT_EQ(seen_[rule_temp()], *line);
    EXPECT_FALSE(fs::exists(rule_temp()));
}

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

// Without the rule, a write asks for the rule first. Any "no" to the rule, and
// any failure of its installation, leaves the administrator's single write of
// this text as the next prompt; a prompt that nobody could show ends the write
// with what is missing, and is not taken for the user's "no".
TEST_F(LinuxHostsAccessTest, AFailedInstallationFallsBackToTheSingleWriteUnlessNobodyWasAsked)
{
    struct Case {
        const char* name;
        Result<ProcessOutcome> install;
        Result<ProcessOutcome> write;
        std::string code;     // empty: written
        std::string message;  // of the failure
        bool prompted_again;
    } cases[] = {
        {"install failed, single write accepted", exited(1, "install: read-only\n"), exited(0), "",
         "", true},
        {"rule refused, single write accepted", exited(127, NOT_AUTHORISED), exited(0), "", "",
         true},
        {"rule dismissed, single write accepted", exited(126, DISMISSED), exited(0), "", "", true},
        {"rule dismissed, single write dismissed too", exited(126, DISMISSED),
         exited(126, DISMISSED), "cancelled",
         "Elevated write failed: Error executing command as another user: Request dismissed",
         true},
        {"install failed, single write refused", exited(1), exited(127, NOT_AUTHORISED),
         "cancelled",
         "Elevated write failed: Error executing command as another user: Not authorized\n\n"
         "This incident has been reported.",
         true},
        {"no pkexec", fail(Error{"io", "enoent"}), fail(Error{"io", "enoent"}),
         "prompt_unavailable", std::string(NO_PKEXEC_MESSAGE), false},
        {"no agent in the session", exited(127, NO_AGENT), exited(0), "prompt_unavailable",
         std::string(NO_PROMPT_AGENT_MESSAGE), false},
        {"no agent, none on a terminal", exited(127, NO_TERMINAL_AGENT), exited(0),
         "prompt_unavailable", std::string(NO_PROMPT_AGENT_MESSAGE), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        access_.reset();
        respond({{"/usr/bin/pkexec /usr/bin/install", c.install},
                 {"/usr/bin/pkexec /bin/sh", c.write}});
        const size_t before = runner_.calls().size();
        auto written = access().write_hosts_file("x", as_read());
        EXPECT_EQ(written ? std::string() : written.error().code, c.code);
        if (!written) {
            EXPECT_EQ(written.error().message, c.message);
        }
        const auto calls = runner_.calls();
        std::vector<Argv> expected{visudo(), pkexec_install()};
        if (c.prompted_again) expected.push_back(pkexec_write());
        EXPECT_EQ(std::vector<Argv>(calls.begin() + static_cast<long>(before), calls.end()),
                  expected);
        if (c.prompted_again) {
            EXPECT_EQ(seen_[hosts_temp()], "x");
        }
        EXPECT_FALSE(access().hosts_helper_installed());
        EXPECT_FALSE(fs::exists(hosts_temp()));
    }
}

// Once the user said no to the rule, the later writes of the run ask for
// themselves only; asking for the rule again (the permission request) shows its
// prompt, and a rule installed then is used.
TEST_F(LinuxHostsAccessTest, AfterTheRuleWasRefusedWritesAskOnlyForThemselves)
{
    respond({{"/usr/bin/pkexec /usr/bin/install", exited(126, DISMISSED)}});
    ASSERT_OK(access().write_hosts_file("a\n", as_read()));
    ASSERT_OK(access().write_hosts_file("b\n", as_read()));
    EXPECT_EQ(runner_.calls(),
              (std::vector<Argv>{visudo(), pkexec_install(), pkexec_write(), pkexec_write()}));
    EXPECT_EQ(seen_[hosts_temp()], "b\n");

    respond({});
    ASSERT_OK(access().install_sudoers_rule());
    install_rule();  // what the accepted prompt put in place
    ASSERT_OK(access().write_hosts_file("c\n", as_read()));
    const auto calls = runner_.calls();
    EXPECT_EQ(std::vector<Argv>(calls.begin() + 4, calls.end()),
              (std::vector<Argv>{visudo(), pkexec_install(), sudo_install(), sudo_mv()}));
}

TEST_F(LinuxHostsAccessTest, WithoutTheRuleEveryWriteAsksAndNothingIsInstalled)
{
    access_ = make_linux_hosts_access(runner_, paths_, "alice", HostsPrivilege::PromptEachWrite);
    install_rule();  // a rule from an earlier run is not used either
    respond({{"/usr/bin/pkexec /bin/sh", exited(126, "dismissed\n")}});
    auto refused = access().write_hosts_file("a\n", as_read());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Elevated write failed: dismissed");
    respond({});
    ASSERT_OK(access().write_hosts_file("b\n", as_read()));
    EXPECT_EQ(runner_.calls(), (std::vector<Argv>{pkexec_write(), pkexec_write()}));
    EXPECT_EQ(seen_[hosts_temp()], "b\n");
    EXPECT_FALSE(access().hosts_helper_installed());
    EXPECT_FALSE(access().install_sudoers_rule());
    EXPECT_EQ(runner_.calls().size(), 2u);
}

// With the program's own helper installed, both prompts run the helper, so the
// polkit actions that name it are what the administrator sees; the helper only
// writes the system's files, so any other hosts path keeps the plain commands.
TEST_F(LinuxHostsAccessTest, TheWriteHelperTakesThePromptsForTheSystemsFiles)
{
    const std::string helper = "/usr/libexec/tamsel/tamsel-hosts-write";
    paths_.write_helper = helper;
    LinuxHostsPaths system = paths_;
    system.hosts_file = "/etc/hosts";
    system.rule_file = "/etc/sudoers.d/tamsel";
    respond({});

    auto rule = make_linux_hosts_access(runner_, system, "alice");
    ASSERT_OK(rule->install_sudoers_rule());
    auto prompt =
        make_linux_hosts_access(runner_, system, "alice", HostsPrivilege::PromptEachWrite);
    ASSERT_OK(prompt->write_hosts_file("a\n", stamp_of_path(system.hosts_file).value()));
    EXPECT_EQ(seen_[hosts_temp()], "a\n");
    EXPECT_EQ(runner_.calls(),
              (std::vector<Argv>{
                  {"/usr/bin/pkexec", "--disable-internal-agent", helper, "install-rule",
                   hosts_temp()},
                  {"/usr/bin/pkexec", "--disable-internal-agent", helper, "write-hosts",
                   hosts_temp()}}));
    // With the rule, sudo runs the helper's write and nothing else: the rule
    // allows no other command. (Whether the system's rule is there decides only
    // whether the install prompt comes first.)
    ASSERT_OK(rule->write_hosts_file("c\n", stamp_of_path(system.hosts_file).value()));
    EXPECT_EQ(seen_[hosts_temp()], "c\n");
    EXPECT_EQ(runner_.calls().back(),
              (Argv{"/usr/bin/sudo", "-n", helper, "write-hosts", hosts_temp()}));
    for (const Argv& call : runner_.calls()) EXPECT_EQ(call[2], helper);
    struct stat info {};
    ASSERT_EQ(stat(paths_.temp_dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    respond({{"/usr/bin/pkexec " + helper, exited(126, "dismissed\n")}});
    auto refused = rule->install_sudoers_rule();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "cancelled");

    const size_t before = runner_.calls().size();
    respond({});
    access_ = make_linux_hosts_access(runner_, paths_, "alice", HostsPrivilege::PromptEachWrite);
    ASSERT_OK(access().write_hosts_file("b\n", as_read()));
    ASSERT_OK(make_linux_hosts_access(runner_, paths_, "alice")->install_sudoers_rule());
    const auto calls = runner_.calls();
    EXPECT_EQ(std::vector<Argv>(calls.begin() + static_cast<long>(before), calls.end()),
              (std::vector<Argv>{pkexec_write(), visudo(), pkexec_install()}));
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

        ASSERT_OK(access().write_hosts_file(text, as_read()));
        EXPECT_EQ(fs::is_symlink(paths_.hosts_file), c.linked);
        EXPECT_EQ(testing::read_file(real), text);
        struct stat after {};
        ASSERT_EQ(stat(real.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_NE(after.st_ino, before.st_ino) << "renamed into place";
        EXPECT_FALSE(fs::exists(staged_hosts_path(real)));
        EXPECT_FALSE(fs::exists(staged()));
    }
    EXPECT_TRUE(access().hosts_helper_installed());
    EXPECT_OK(access().install_sudoers_rule());
    EXPECT_TRUE(runner_.calls().empty());
    EXPECT_FALSE(fs::exists(paths_.rule_file));
}

TEST_F(LinuxHostsAccessTest, RuleInstallationErrors)
{
    respond({{"/usr/sbin/visudo -c", exited(1, "syntax error near line 1\n")}});
    auto installed = access().install_sudoers_rule();
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message,
              "Failed to install sudoers rule: syntax error near line 1\n");
    EXPECT_EQ(runner_.calls(), std::vector<Argv>{visudo()});  // no prompt for a bad rule
    EXPECT_FALSE(fs::exists(rule_temp()));

    respond({{"/usr/bin/pkexec /usr/bin/install", fail(Error{"io", "enoent"})}});
    installed = access().install_sudoers_rule();
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().code, "prompt_unavailable");
    EXPECT_EQ(installed.error().message, NO_PKEXEC_MESSAGE);

    respond({{"/usr/bin/pkexec /usr/bin/install", exited(126, "cancelled\n")}});
    installed = access().install_sudoers_rule();
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message, "Failed to install sudoers rule: cancelled");
}

TEST_F(LinuxHostsAccessTest, TempFileThatCannotBeWrittenEndsTheWrite)
{
    testing::write_file(dir_.path() / "file", "");
    paths_.temp_dir = dir_.path() / "file" / "sub";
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
        auto hosts = make_linux_hosts_access(runner, paths_, "alice", c.privilege);
        hosts->flush_dns_cache(c.rule_installed);
        EXPECT_EQ(runner.calls(), c.calls);
    }
}

TEST_F(LinuxHostsAccessTest, ReadsTheHostsFileAndTellsWhetherTheRuleExists)
{
    EXPECT_EQ(access().read_hosts_file().value(), "127.0.0.1 localhost\n");
    std::string pieces;
    const auto collect = [&](std::string_view piece) {
        pieces += piece;
        return true;
    };
    ASSERT_TRUE(access().read_hosts_file_in_pieces(collect));
    EXPECT_EQ(pieces, "127.0.0.1 localhost\n");
    EXPECT_FALSE(access().hosts_helper_installed());
    install_rule();
    EXPECT_TRUE(access().hosts_helper_installed());
    // No file holds no lines; a file that is there but cannot be read is an error.
    fs::remove(paths_.hosts_file);
    EXPECT_EQ(access().read_hosts_file().value(), "");
    pieces.clear();
    ASSERT_TRUE(access().read_hosts_file_in_pieces(collect));
    EXPECT_EQ(pieces, "");
    fs::create_directory(paths_.hosts_file);
    EXPECT_FALSE(access().read_hosts_file());
    EXPECT_FALSE(access().read_hosts_file_in_pieces(collect));
}

// The prompt's script, run for real without the prompt: paths that look like
// shell syntax reach cp and chmod as plain names.
TEST_F(LinuxHostsAccessTest, ElevatedWriteScriptTakesPathsAsParametersOnly)
{
    const fs::path odd = dir_.path() / "a b $(touch pwned) ';x\"";
    fs::create_directory(odd);
    paths_.temp_dir = odd / "private";
    paths_.hosts_file = odd / "hosts; touch pwned2";
    testing::write_file(paths_.hosts_file, "old\n");
    fs::permissions(paths_.hosts_file, fs::perms::owner_read | fs::perms::owner_write);

    auto real = make_linux_process_runner();
    runner_.set_responder([&](const Argv& argv) -> Result<ProcessOutcome> {
        if (argv[0] == "/usr/bin/pkexec" && argv[2] == "/bin/sh")
            return real->run(Argv(argv.begin() + 2, argv.end()));
        return exited(1);
    });
    access_ = make_linux_hosts_access(runner_, paths_, "alice", HostsPrivilege::PromptEachWrite);
    struct stat info {};
    ASSERT_EQ(stat(paths_.hosts_file.c_str(), &info), 0);
    const ino_t old_inode = info.st_ino;
    ASSERT_OK(access().write_hosts_file("new\n", as_read()));
    EXPECT_EQ(testing::read_file(paths_.hosts_file), "new\n");
    ASSERT_EQ(stat(paths_.hosts_file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_NE(info.st_ino, old_inode) << "renamed into place, not written into";
    EXPECT_FALSE(fs::exists(staged()));
    for (const char* planted : {"pwned", "pwned2"}) {
        EXPECT_FALSE(fs::exists(fs::current_path() / planted));
        EXPECT_FALSE(fs::exists(odd / planted));
    }
}

}  // namespace
}  // namespace tamsel::platform
