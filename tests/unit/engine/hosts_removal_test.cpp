#include "engine/hosts_removal.hpp"

#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);  // nothing left beside it

    // Nothing left to take: the file is not written again.
    const ino_t inode = stat_of(hosts).st_ino;
    changed = remove_sections_from_hosts_file(hosts);
    ASSERT_OK(changed);
    EXPECT_FALSE(*changed);
    EXPECT_EQ(stat_of(hosts).st_ino, inode);
    EXPECT_EQ(testing::read_file(hosts), user);
}

// A hosts path that is a link (to a file kept elsewhere, as some systems do):
// the file it names loses the sections, owner and mode kept, and the link stays.
TEST(HostsRemoval, ThroughALinkTheLinkedFileChangesAndTheLinkStays)
{
    testing::TempDir dir;
    const auto real = dir.path() / "real" / "hosts";
    const auto link = dir.path() / "etc" / "hosts";
    std::filesystem::create_directories(real.parent_path());
    std::filesystem::create_directories(link.parent_path());
    testing::write_file(real, "127.0.0.1 localhost\n" + std::string(PERMANENT_START) +
                                  "\n0.0.0.0 a.example\n" + std::string(PERMANENT_END) + "\n");
    ASSERT_EQ(chmod(real.c_str(), 0604), 0);
    const bool root = geteuid() == 0;  // only root gives a file away
    if (root) {
        ASSERT_EQ(chown(real.c_str(), 65534, 65534), 0);
    }
    std::filesystem::create_symlink(real, link);

    auto changed = remove_sections_from_hosts_file(link);
    ASSERT_OK(changed);
    EXPECT_TRUE(*changed);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), real);
    EXPECT_EQ(testing::read_file(real), "127.0.0.1 localhost\n");
    EXPECT_EQ(stat_of(real).st_mode & 07777, 0604u);
    EXPECT_EQ(stat_of(real).st_uid, root ? 65534u : geteuid());
    for (const auto& entry : std::filesystem::directory_iterator(link.parent_path()))
        EXPECT_EQ(entry.path(), link);  // no temporary file left beside the link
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
