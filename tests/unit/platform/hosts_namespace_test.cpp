// The privileged road for real: the built helper at the path the program
// trusts, sudo, the user's rule and a scratch file mounted over /etc/hosts, in a
// private mount namespace, so the machine's own files are never touched. The
// user is nobody. Needs root and mount namespaces.

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/hosts_markers.hpp"
#include "platform/linux/hosts_write_helper.hpp"
#include "platform/linux/linux_hosts_access.hpp"
#include "platform/linux/linux_process_runner.hpp"
#include "support/private_namespace.hpp"
#include "support/testing.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using testing::in_private_namespace;

constexpr uid_t NOBODY = 65534;
const std::string USER_LINES = "127.0.0.1\tlocalhost\n::1 ip6-localhost\n";
const std::string BLOCKED = std::string(engine::PERMANENT_START) + "\n0.0.0.0 a.example\n" +
                            std::string(engine::PERMANENT_END) + "\n";

// Puts an empty root-owned directory at `top` (a tmpfs) that keeps what was
// there: each entry of the old directory is mounted back over an entry of the
// same name (a link is made again). `keep` is a scratch directory that holds
// the old one.
bool cover_keeping_entries(const fs::path& top, const fs::path& keep)
{
    fs::create_directories(keep);
    if (mount(top.c_str(), keep.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    if (mount("tmpfs", top.c_str(), "tmpfs", 0, "mode=0755") != 0) return false;
    for (const auto& entry : fs::directory_iterator(keep)) {
        const fs::path at = top / entry.path().filename();
        if (entry.is_symlink()) {  // relative to the directory: copied as it is
            fs::create_symlink(fs::read_symlink(entry.path()), at);
            continue;
        }
        if (entry.is_directory())
            fs::create_directory(at);
        else
            testing::write_file(at, "");
        if (mount(entry.path().c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    }
    return true;
}

bool install_file(const fs::path& from, const fs::path& to, mode_t mode)
{
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return !error && chmod(to.c_str(), mode) == 0;
}

// Runs `body` in a child as the user nobody; answers its status.
int as_nobody(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

int exit_of(const Result<ProcessOutcome>& outcome)
{
    return outcome ? outcome->exit_code : -2;
}

class HostsNamespace : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::private_namespaces_work())
            GTEST_SKIP() << "needs root and mount namespaces (unshare)";
        if (access("/usr/bin/sudo", X_OK) != 0 || access("/usr/sbin/visudo", X_OK) != 0)
            GTEST_SKIP() << "sudo is not installed";
        if (!fs::is_directory(built_write_helper_path().parent_path().parent_path()))
            GTEST_SKIP() << "no directory above " << built_write_helper_path();
        ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
        testing::write_file(scratch_hosts_, USER_LINES);
        chmod(scratch_hosts_.c_str(), 0644);
        fs::create_directory(scratch_sudoers_);
        chmod(scratch_sudoers_.c_str(), 0755);  // as Debian has it: users see their rule
        fs::create_directory(nobody_dir_);
        ASSERT_EQ(chown(nobody_dir_.c_str(), NOBODY, NOBODY), 0);
    }

    // The scratch files over the system's, and the built helper where the
    // program trusts it.
    int mount_scratch_system()
    {
        if (mount(scratch_hosts_.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) return 1;
        if (mount(scratch_sudoers_.c_str(), "/etc/sudoers.d", nullptr, MS_BIND, nullptr) != 0)
            return 2;
        const fs::path helper = built_write_helper_path();
        if (!cover_keeping_entries(helper.parent_path().parent_path(), dir_.path() / "kept"))
            return 3;
        // An installed package's directory came in with the others, bound to
        // the machine's: the built helper goes into a fresh one over it, never
        // into the package's (which dpkg may also be changing meanwhile).
        if (fs::exists(helper.parent_path()) &&
            mount("tmpfs", helper.parent_path().c_str(), "tmpfs", 0, "mode=0755") != 0)
            return 5;
        fs::create_directory(helper.parent_path());
        if (!install_file(TAMSEL_HELPER_BINARY, helper, 0755)) return 4;
        return 0;
    }

    testing::TempDir dir_;
    const fs::path scratch_hosts_ = dir_.path() / "hosts";
    const fs::path scratch_sudoers_ = dir_.path() / "sudoers.d";
    const fs::path nobody_dir_ = dir_.path() / "nobody";
};

// A user with the rule: the program's write goes through, and every other use
// of the rule that a process of the user could try is refused, leaving the
// file as it was.
TEST_F(HostsNamespace, WithTheRuleAUserChangesOnlyTheBlockedNames)
{
    const int failed_step = in_private_namespace([&]() -> int {
        if (int mounted = mount_scratch_system(); mounted != 0) return mounted;
        const fs::path helper = built_write_helper_path();
        if (trusted_write_helper() != helper) return 10;
        auto runner = make_linux_process_runner();
        // The rule as the administrator's prompt would install it for nobody.
        setenv("PKEXEC_UID", "65534", 1);
        if (exit_of(runner->run({helper.string(), "install-rule"})) != 0) return 11;
        unsetenv("PKEXEC_UID");
        if (!fs::exists("/etc/sudoers.d/tamsel-65534")) return 12;

        return as_nobody([&]() -> int {
            auto runner = make_linux_process_runner();
            LinuxHostsPaths paths = default_linux_hosts_paths();
            paths.temp_dir = nobody_dir_ / "private";
            if (paths.write_helper != helper) return 20;
            auto hosts = make_linux_hosts_access(*runner, paths, "nobody");
            if (!hosts->sudoers_rule_installed()) return 21;
            if (!hosts->write_hosts_file(USER_LINES + BLOCKED, stamp_of_path("/etc/hosts").value()))
                return 22;
            if (testing::read_file("/etc/hosts") != USER_LINES + BLOCKED) return 23;

            // What else a process of the user might ask sudo for.
            const fs::path text = nobody_dir_ / "attack";
            const std::string sections = std::string(engine::PERMANENT_START) + "\n";
            struct Attack {
                std::vector<std::string> argv;
                std::string input;
            } attacks[] = {
                {{"/usr/bin/sudo", "-n", helper.string(), "write-hosts"},
                 USER_LINES + sections + "6.6.6.6 bank.example\n"},
                {{"/usr/bin/sudo", "-n", helper.string(), "write-hosts"},
                 "::1 ip6-localhost\n" + BLOCKED},
                {{"/usr/bin/sudo", "-n", helper.string(), "write-hosts", text.string()}, ""},
                {{"/usr/bin/sudo", "-n", helper.string(), "install-rule"}, ""},
                {{"/usr/bin/sudo", "-n", "/usr/bin/install", "-m", "644", text.string(),
                  "/etc/hosts"},
                 ""},
                {{"/usr/bin/sudo", "-n", "/bin/cp", text.string(), "/etc/hosts"}, ""},
                {{"/usr/bin/sudo", "-n", "/bin/sh", "-c", "id"}, ""},
            };
            int step = 30;
            for (const auto& attack : attacks) {
                ++step;
                testing::write_file(text, attack.input);
                if (exit_of(runner->run_with_input(attack.argv, text)) == 0) return step;
                if (testing::read_file("/etc/hosts") != USER_LINES + BLOCKED) return step + 20;
            }
            return 0;
        });
    });
    EXPECT_EQ(failed_step, 0);
    EXPECT_EQ(testing::read_file(scratch_hosts_), USER_LINES + BLOCKED);
    EXPECT_EQ(fs::exists(scratch_sudoers_ / "tamsel-65534"), true);
}

// Only a helper at the trusted path, whose every level only root may change,
// runs; a copy anywhere else (beside a program a user installed) refuses, and
// the program does not take it for its helper.
TEST_F(HostsNamespace, OnlyTheHelperAtTheRootOwnedTrustedPathIsUsed)
{
    const int failed_step = in_private_namespace([&]() -> int {
        if (int mounted = mount_scratch_system(); mounted != 0) return mounted;
        const fs::path helper = built_write_helper_path();
        const fs::path top = helper.parent_path().parent_path();
        // Paths like a user's own install (~/.local/libexec/tamsel/...).
        fs::create_directories(top / "user" / "tamsel");
        if (chown((top / "user").c_str(), NOBODY, NOBODY) != 0) return 10;
        fs::create_directories(top / "group" / "tamsel");
        chmod((top / "group").c_str(), 0775);
        fs::create_directories(top / "linked");
        fs::create_symlink(helper.parent_path(), top / "linked" / "tamsel");
        fs::create_directories(top / "owned" / "tamsel");
        for (const char* level : {"user", "group", "owned"})
            if (!install_file(TAMSEL_HELPER_BINARY, top / level / "tamsel" / "tamsel-hosts-write",
                              0755))
                return 11;
        if (chown((top / "owned" / "tamsel" / "tamsel-hosts-write").c_str(), NOBODY, NOBODY) != 0)
            return 12;
        // `runs`: run as root, the copy refuses (a link to the trusted helper
        // runs the trusted helper, and the build tree's copy is checked only
        // by running it).
        struct Case {
            fs::path path;
            bool trusted;
            bool runs;
        } cases[] = {
            {helper, true, false},
            {top / "user" / "tamsel" / "tamsel-hosts-write", false, true},
            {top / "group" / "tamsel" / "tamsel-hosts-write", false, true},
            {top / "linked" / "tamsel" / "tamsel-hosts-write", false, false},
            {top / "owned" / "tamsel" / "tamsel-hosts-write", false, true},
            {TAMSEL_HELPER_BINARY, false, true},
        };
        auto runner = make_linux_process_runner();
        setenv("SUDO_UID", "65534", 1);
        int step = 20;
        for (const auto& c : cases) {
            ++step;
            if (c.path != TAMSEL_HELPER_BINARY &&
                check_root_owned_path(c.path).has_value() != c.trusted)
                return step;
            if (!c.runs) continue;
            // Run as root, an untrusted copy writes nothing and installs nothing.
            const fs::path text = dir_.path() / "text";
            testing::write_file(text, USER_LINES + BLOCKED);
            if (exit_of(runner->run_with_input({c.path.string(), "write-hosts"}, text)) == 0)
                return step + 20;
            if (exit_of(runner->run({c.path.string(), "install-rule"})) == 0) return step + 40;
            if (testing::read_file("/etc/hosts") != USER_LINES) return step + 60;
            if (!fs::is_empty("/etc/sudoers.d")) return step + 80;
        }
        // With the trusted helper made writable by a group, the program
        // trusts no helper at all.
        chmod(helper.parent_path().c_str(), 0775);
        return trusted_write_helper().empty() ? 0 : 99;
    });
    EXPECT_EQ(failed_step, 0);
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
