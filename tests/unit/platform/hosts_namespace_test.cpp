// The Linux hosts access for real: sudo, visudo and the rule against a scratch
// file mounted over /etc/hosts in a private mount namespace, so the machine's
// own files are never touched. Needs root and mount namespaces.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/linux_hosts_access.hpp"
#include "platform/linux/linux_process_runner.hpp"
#include "platform/linux/sudoers_rule.hpp"
#include "support/private_namespace.hpp"
#include "support/testing.hpp"

namespace tamsel::platform {
namespace {

namespace fs = std::filesystem;

using testing::in_private_namespace;

TEST(HostsNamespace, WritesTheRealHostsPathThroughSudoAndTheRule)
{
    if (!testing::private_namespaces_work())
        GTEST_SKIP() << "needs root and mount namespaces (unshare)";
    if (access("/usr/bin/sudo", X_OK) != 0 || access("/usr/sbin/visudo", X_OK) != 0)
        GTEST_SKIP() << "sudo is not installed";

    testing::TempDir dir;
    const fs::path scratch_hosts = dir.path() / "hosts";
    const fs::path scratch_sudoers = dir.path() / "sudoers.d";
    testing::write_file(scratch_hosts, "127.0.0.1 localhost\n");
    chmod(scratch_hosts.c_str(), 0600);
    fs::create_directory(scratch_sudoers);

    const int failed_step = in_private_namespace([&]() -> int {
        if (mount(scratch_hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) return 1;
        if (mount(scratch_sudoers.c_str(), "/etc/sudoers.d", nullptr, MS_BIND, nullptr) != 0)
            return 2;
        auto runner = make_linux_process_runner();
        LinuxHostsPaths paths = default_linux_hosts_paths();
        paths.temp_dir = dir.path() / "private";
        auto hosts = make_linux_hosts_access(*runner, paths, "root");

        // No rule and no prompt to ask at (no pkexec, or no polkit behind it):
        // the rule passes visudo, then the write fails and the file stays.
        if (hosts->hosts_helper_installed()) return 3;
        auto no_rule = hosts->write_hosts_file("never\n", stamp_of_path("/etc/hosts").value());
        if (no_rule || testing::read_file("/etc/hosts") != "127.0.0.1 localhost\n") return 4;

        // The rule in place as the installation writes it; then the real write.
        // The hosts file is a mount point here, so the rename answers EBUSY and
        // the text is copied into it.
        auto line = sudoers_rule_line("root", paths.temp_dir / "tamsel_hosts_tmp", "/etc/hosts");
        if (!line) return 5;
        testing::write_file("/etc/sudoers.d/tamsel", *line);
        chmod("/etc/sudoers.d/tamsel", 0440);
        if (!hosts->hosts_helper_installed()) return 6;
        if (!hosts->write_hosts_file("127.0.0.1 localhost\n0.0.0.0 blocked.example\n",
                                     stamp_of_path("/etc/hosts").value()))
            return 7;
        auto text = hosts->read_hosts_file();
        if (!text || *text != "127.0.0.1 localhost\n0.0.0.0 blocked.example\n") return 8;
        struct stat info {};
        if (stat("/etc/hosts", &info) != 0 || (info.st_mode & 0777) != 0644) return 9;
        if (fs::exists(paths.temp_dir / "tamsel_hosts_tmp")) return 10;

        // A hosts file that is no mount point is replaced by a rename: a new
        // inode, the mode 644, nothing left beside it.
        LinuxHostsPaths plain = paths;
        plain.hosts_file = dir.path() / "etc" / "hosts";
        fs::create_directories(plain.hosts_file.parent_path());
        testing::write_file(plain.hosts_file, "127.0.0.1 localhost\n");
        auto plain_line =
            sudoers_rule_line("root", plain.temp_dir / "tamsel_hosts_tmp", plain.hosts_file);
        if (!plain_line) return 11;
        testing::write_file("/etc/sudoers.d/tamsel", *plain_line);
        if (stat(plain.hosts_file.c_str(), &info) != 0) return 12;
        const ino_t old_inode = info.st_ino;
        auto renamed = make_linux_hosts_access(*runner, plain, "root");
        if (!renamed->write_hosts_file("127.0.0.1 localhost\n0.0.0.0 other.example\n",
                                       stamp_of_path(plain.hosts_file).value()))
            return 13;
        if (testing::read_file(plain.hosts_file) != "127.0.0.1 localhost\n0.0.0.0 other.example\n")
            return 14;
        if (stat(plain.hosts_file.c_str(), &info) != 0 || info.st_ino == old_inode ||
            (info.st_mode & 0777) != 0644)
            return 15;
        return fs::exists(staged_hosts_path(plain.hosts_file)) ? 16 : 0;
    });
    EXPECT_EQ(failed_step, 0);
    // The scratch file got the write; the bind mount went with the namespace.
    EXPECT_EQ(testing::read_file(scratch_hosts), "127.0.0.1 localhost\n0.0.0.0 blocked.example\n");
}

}  // namespace
}  // namespace tamsel::platform
