// A quick block on the real /etc/hosts, read back through glibc: the program as
// root writes the path itself, in a private mount namespace where a scratch
// file is mounted over /etc/hosts, so the machine's own file is never touched.

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>

#include "main_road.hpp"
#include "platform/linux/linux_hosts_access.hpp"
#include "platform/linux/linux_process_runner.hpp"
#include "support/private_namespace.hpp"
#include "support/testing.hpp"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

// What `getent hosts <name>` prints, the resolver's answer through glibc's
// name service switch as every other program on the machine gets it.
std::string getent_hosts(const std::string& name)
{
    const std::string command = "/usr/bin/getent hosts " + name;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
    return out;
}

std::string first_word(const std::string& line)
{
    return line.substr(0, line.find_first_of(" \t\n"));
}

TEST(HostsBlockNamespace, AQuickBlockAnswersTheNullAddressAndKeepsTheUsersOwnLines)
{
    if (!private_namespaces_work()) GTEST_SKIP() << "needs root and mount namespaces (unshare)";
    TempDir dir;
    const auto scratch = dir.path() / "hosts";
    write_file(scratch, "127.0.0.1 localhost\n10.1.2.3 mybox.internal\n");
    chmod(scratch.c_str(), 0644);

    const int failed_step = in_private_namespace([&]() -> int {
        if (mount(scratch.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) return 1;
        // Before the block the name is not in the file.
        if (first_word(getent_hosts(MAIN_ROAD_SITE)) == "0.0.0.0") return 2;

        auto runner = platform::linux_desktop::make_linux_process_runner();
        platform::linux_desktop::LinuxHostsPaths paths =
            platform::linux_desktop::default_linux_hosts_paths();
        paths.temp_dir = dir.path() / "private";
        auto hosts = platform::linux_desktop::make_linux_hosts_access(
            *runner, paths, "root", platform::linux_desktop::HostsPrivilege::Root);
        state::Data data = state::default_data();
        data.adult_domains = {"adult.example"};
        std::filesystem::create_directories(dir.path() / "road");
        MainRoad road(dir.path() / "road", std::move(data), "/etc/hosts", hosts.get());
        if (!MainRoad::wait_for(
                [&] { return road.hosts_text().find("adult.example") != std::string::npos; }, WAIT_DEADLINE))
            return 3;
        if (!road.start_quick_block(5)) return 4;
        if (!MainRoad::wait_for([&] { return road.hosts_blocks_site(); }, WAIT_DEADLINE)) return 5;

        if (first_word(getent_hosts(MAIN_ROAD_SITE)) != "0.0.0.0") return 6;
        if (first_word(getent_hosts("adult.example")) != "0.0.0.0") return 7;
        if (first_word(getent_hosts("mybox.internal")) != "10.1.2.3") return 8;
        if (first_word(getent_hosts("localhost")) != "127.0.0.1") return 9;
        return road.app().hosts_ok.load() ? 0 : 10;
    });
    EXPECT_EQ(failed_step, 0);
    // The scratch file got the sections; the machine's file was never mounted over
    // outside the child.
    const std::string written = read_file(scratch);
    EXPECT_NE(written.find("10.1.2.3 mybox.internal"), std::string::npos);
    EXPECT_NE(written.find(MAIN_ROAD_SITE), std::string::npos);
    EXPECT_EQ(read_file("/etc/hosts").find(MAIN_ROAD_SITE), std::string::npos);
}

}  // namespace
}  // namespace tamsel::testing
