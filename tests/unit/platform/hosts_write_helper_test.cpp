#include "platform/linux/hosts_write_helper.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/linux_process_runner.hpp"
#include "platform/linux/sudoers_rule.hpp"
#include "platform/sim/recording_process_runner.hpp"
#include "support/testing.hpp"

namespace tamsel::platform {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class WriteHelperTest : public ::testing::Test {
protected:
    WriteHelperTest()
    {
        targets_.hosts_file = dir_.path() / "etc" / "hosts";
        targets_.rule_file = dir_.path() / "etc" / "sudoers.d" / "tamsel";
        targets_.helper = "/usr/libexec/tamsel/tamsel-hosts-write";
        fs::create_directories(targets_.rule_file.parent_path());
        testing::write_file(targets_.hosts_file, "127.0.0.1 localhost\n");
        chmod(targets_.hosts_file.c_str(), 0600);
        fs::create_directory(private_);
        chmod(private_.c_str(), 0700);
        testing::write_file(temp_, "new hosts\n");
    }

    testing::TempDir dir_;
    WriteHelperTargets targets_;
    const fs::path private_ = dir_.path() / "private";
    const fs::path temp_ = private_ / "tamsel_hosts_tmp";
    const uid_t me_ = geteuid();
};

TEST_F(WriteHelperTest, WritesTheHostsFileOnlyFromAFileOfTheCallersOwn)
{
    enum class Setup { Plain, Link, OpenDirectory, OtherCaller, Relative };
    struct Case {
        const char* name;
        Setup setup;
        int status;
    } cases[] = {
        {"the caller's file", Setup::Plain, 0},
        {"a link in the caller's directory", Setup::Link, 1},
        {"a directory others may write", Setup::OpenDirectory, 1},
        {"somebody else's file", Setup::OtherCaller, 1},
        {"a relative path", Setup::Relative, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(targets_.hosts_file, "127.0.0.1 localhost\n");
        chmod(private_.c_str(), c.setup == Setup::OpenDirectory ? 0777 : 0700);
        fs::path source = temp_;
        if (c.setup == Setup::Link) {
            source = private_ / "link";
            fs::remove(source);
            fs::create_symlink(temp_, source);
        }
        if (c.setup == Setup::Relative) source = "tamsel_hosts_tmp";
        const uid_t caller = c.setup == Setup::OtherCaller ? me_ + 1 : me_;
        RecordingProcessRunner runner;

        EXPECT_EQ(
            run_hosts_write_helper(runner, {"write-hosts", source.string()}, caller, targets_),
            c.status);

        EXPECT_EQ(testing::read_file(targets_.hosts_file),
                  c.status == 0 ? "new hosts\n" : "127.0.0.1 localhost\n");
        if (c.status == 0) {
            EXPECT_EQ(mode_of(targets_.hosts_file), 0600u);  // as it was
        }
        EXPECT_FALSE(fs::exists(staged_hosts_path(targets_.hosts_file)));
        EXPECT_TRUE(runner.calls().empty());
    }
}

// Written as the program writes it as root: only the bytes change. A link stays
// a link to the file it named, and the file keeps its mode and owner.
TEST_F(WriteHelperTest, ReplacesOnlyTheBytesKeepingLinkModeAndOwner)
{
    constexpr uid_t NOBODY = 65534;
    struct Case {
        const char* what;
        bool linked;
        mode_t mode;
        bool nobodys;
    } cases[] = {
        {"a file of mode 0640", false, 0640, false},
        {"a link to the file", true, 0644, false},
        {"nobody's file", false, 0644, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.nobodys && geteuid() != 0) continue;  // only root gives files away
        testing::TempDir dir;
        const fs::path real = dir.path() / "etc-real" / "hosts";
        fs::create_directories(real.parent_path());
        testing::write_file(real, "127.0.0.1 localhost\n");
        ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
        if (c.nobodys) {
            ASSERT_EQ(chown(real.c_str(), NOBODY, NOBODY), 0);
        }
        WriteHelperTargets targets = targets_;
        targets.hosts_file = real;
        if (c.linked) {
            targets.hosts_file = dir.path() / "etc" / "hosts";
            fs::create_directories(targets.hosts_file.parent_path());
            fs::create_symlink(real, targets.hosts_file);
        }
        struct stat before {};
        ASSERT_EQ(stat(real.c_str(), &before), 0);
        RecordingProcessRunner runner;

        ASSERT_EQ(run_hosts_write_helper(runner, {"write-hosts", temp_.string()}, me_, targets), 0);

        EXPECT_EQ(fs::is_symlink(targets.hosts_file), c.linked);
        EXPECT_EQ(testing::read_file(real), "new hosts\n");
        struct stat after {};
        ASSERT_EQ(stat(real.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_FALSE(fs::exists(staged_hosts_path(real)));
        EXPECT_FALSE(fs::exists(staged_hosts_path(targets.hosts_file)));
        EXPECT_TRUE(runner.calls().empty());
    }
}

// The rule is the helper's own for the caller (sudo may run only the helper's
// write from the caller's file), and it is checked by the machine's visudo
// before sudo could read it.
TEST_F(WriteHelperTest, InstallsTheCallersRuleOnlyWhenVisudoPassesIt)
{
    const passwd* me = getpwuid(me_);
    ASSERT_NE(me, nullptr);
    auto expected = sudoers_helper_rule_line(me->pw_name, targets_.helper, "write-hosts", temp_);
    ASSERT_OK(expected);

    auto real = make_linux_process_runner();
    ASSERT_EQ(run_hosts_write_helper(*real, {"install-rule", temp_.string()}, me_, targets_), 0);
    EXPECT_EQ(testing::read_file(targets_.rule_file), *expected);
    EXPECT_EQ(mode_of(targets_.rule_file), 0440u);
    EXPECT_EQ(std::distance(fs::directory_iterator(targets_.rule_file.parent_path()),
                            fs::directory_iterator()),
              1);

    fs::remove(targets_.rule_file);
    RecordingProcessRunner refusing;
    refusing.set_responder([](const std::vector<std::string>&) -> Result<ProcessOutcome> {
        return ProcessOutcome{1, "parse error\n"};
    });
    EXPECT_EQ(run_hosts_write_helper(refusing, {"install-rule", temp_.string()}, me_, targets_), 1);
    ASSERT_EQ(refusing.calls().size(), 1u);
    EXPECT_EQ(refusing.calls()[0][0], "/usr/sbin/visudo");
    EXPECT_TRUE(fs::is_empty(targets_.rule_file.parent_path()));

    // A directory others could write is not one the rule may name.
    chmod(private_.c_str(), 0777);
    EXPECT_EQ(run_hosts_write_helper(*real, {"install-rule", temp_.string()}, me_, targets_), 1);
    EXPECT_TRUE(fs::is_empty(targets_.rule_file.parent_path()));
}

TEST_F(WriteHelperTest, AnyOtherCommandLineIsRefused)
{
    const std::vector<std::string> lines[] = {{},
                                              {"write-hosts"},
                                              {"install-rule"},
                                              {"write-hosts", temp_.string(), "extra"},
                                              {"remove", temp_.string()}};
    for (const auto& line : lines) {
        RecordingProcessRunner runner;
        EXPECT_EQ(run_hosts_write_helper(runner, line, me_, targets_), 2);
        EXPECT_EQ(testing::read_file(targets_.hosts_file), "127.0.0.1 localhost\n");
        EXPECT_TRUE(fs::is_empty(targets_.rule_file.parent_path()));
    }
}

}  // namespace
}  // namespace tamsel::platform
