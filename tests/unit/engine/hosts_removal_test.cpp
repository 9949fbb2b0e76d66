#include "engine/hosts_removal.hpp"

#include <sys/stat.h>

#include "engine/hosts_markers.hpp"
#include "support/testing.hpp"

namespace tamsel::engine {
namespace {

struct stat stat_of(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    return info;
}

TEST(HostsRemoval, TakesTheSectionsOutAndKeepsTheFilesBytesAndMode)
{
    testing::TempDir dir;
    const auto hosts = dir.path() / "hosts";
    const std::string user = "127.0.0.1\tlocalhost\r\n# mine \r\n10.0.0.2 nas";
    testing::write_file(
        hosts, "127.0.0.1\tlocalhost\r\n" + std::string(PERMANENT_START) + "\n0.0.0.0 a.example\n" +
                   std::string(PERMANENT_END) +
                   "\n# mine \r\n# === Tamsel Scheduled Block [b] -- Active Until U "
                   "===\r\n0.0.0.0 b.example\r\n# === End Tamsel Scheduled Block "
                   "[b] ===\r\n10.0.0.2 nas");
    ASSERT_EQ(chmod(hosts.c_str(), 0640), 0);

    auto changed = remove_sections_from_hosts_file(hosts);
    ASSERT_OK(changed);
    EXPECT_TRUE(*changed);
    EXPECT_EQ(testing::read_file(hosts), user);
    EXPECT_EQ(stat_of(hosts).st_mode & 07777, 0640u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "hosts.tamsel-removal"));

    // Nothing left to take: the file is not written again.
    const ino_t inode = stat_of(hosts).st_ino;
    changed = remove_sections_from_hosts_file(hosts);
    ASSERT_OK(changed);
    EXPECT_FALSE(*changed);
    EXPECT_EQ(stat_of(hosts).st_ino, inode);
    EXPECT_EQ(testing::read_file(hosts), user);
}

TEST(HostsRemoval, MissingFileIsAnError)
{
    testing::TempDir dir;
    auto changed = remove_sections_from_hosts_file(dir.path() / "none");
    ASSERT_FALSE(changed.has_value());
    EXPECT_EQ(changed.error().code, "not_found");
}

}  // namespace
}  // namespace tamsel::engine
