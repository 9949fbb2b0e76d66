/*
 * Checks write_private_file and private_temp_dir. The file lands at a fixed name inside a
 * directory only the user can reach, and a directory left open is closed again. A symlink planted
 * at the file name is replaced, not written through, and a directory that is itself a symlink is
 * refused. The directory comes from XDG_RUNTIME_DIR, else from an absolute XDG_CACHE_HOME, else
 * from HOME/.cache.
 */
#include "platform/linux/private_dir.hpp"

#include <sys/stat.h>

#include "support/testing.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// lstat rather than stat, so a symlink's own mode is read; masking with 07777 drops the file-type
// bits and keeps permission, setuid, setgid and sticky bits, so a private directory compares equal
// to 0700.
mode_t mode_of(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(PrivateDir, WritesAFileOnlyTheUserCanReachAtAFixedPath)
{
    testing::TempDir root;
    const fs::path dir = root.path() / "cache" / "tamsel";
    ASSERT_OK(write_private_file(dir, "tamsel_hosts_tmp", "first"));
    // The missing parent "cache" is created as well, and it is private too.
    EXPECT_EQ(mode_of(root.path() / "cache"), 0700u);
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir / "tamsel_hosts_tmp"), 0600u);
    EXPECT_EQ(testing::read_file(dir / "tamsel_hosts_tmp"), "first");

    // A directory left open to others is closed again; the file is replaced.
    fs::permissions(dir, fs::perms::all);
    // perms::all has just made the directory 0777; the second write must bring it back to 0700 and
    // replace the contents.
    ASSERT_OK(write_private_file(dir, "tamsel_hosts_tmp", "second"));
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(testing::read_file(dir / "tamsel_hosts_tmp"), "second");
}

TEST(PrivateDir, NeverWritesThroughALinkPlantedAtTheName)
{
    testing::TempDir root;
    const fs::path dir = root.path() / "tamsel";
    const fs::path victim = root.path() / "victim";
    testing::write_file(victim, "precious");
    fs::create_directory(dir);
    // The file name is taken by a link to a file outside the directory, whose contents must
    // survive the write.
    fs::create_symlink(victim, dir / "tamsel_hosts_tmp");
    ASSERT_OK(write_private_file(dir, "tamsel_hosts_tmp", "new"));
    EXPECT_EQ(testing::read_file(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(dir / "tamsel_hosts_tmp"));
    EXPECT_EQ(testing::read_file(dir / "tamsel_hosts_tmp"), "new");

    // A directory that is itself a link is refused.
    fs::create_directory_symlink(root.path(), root.path() / "linked");
    // The linked directory points at a real directory, yet the write still fails.
    EXPECT_FALSE(write_private_file(root.path() / "linked", "tamsel_hosts_tmp", "x"));
}

TEST(PrivateDir, LivesInTheRuntimeDirectoryElseTheCacheDirectory)
{
    const char* saved_runtime = getenv("XDG_RUNTIME_DIR");
    const char* saved_cache = getenv("XDG_CACHE_HOME");
    // Copied at once, because the pointer getenv returned may not stay valid after the setenv
    // calls below.
    const std::string runtime = saved_runtime ? saved_runtime : "";
    const std::string cache = saved_cache ? saved_cache : "";

    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(private_temp_dir(), "/run/user/1000/tamsel");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("XDG_CACHE_HOME", "/home/a/.cache", 1);
    EXPECT_EQ(private_temp_dir(), "/home/a/.cache/tamsel");
    // A relative XDG_CACHE_HOME is passed over for HOME/.cache; HOME is set to its own value, or
    // to /root when unset, so the expected path can be built.
    setenv("XDG_CACHE_HOME", "relative", 1);
    setenv("HOME", getenv("HOME") ? getenv("HOME") : "/root", 1);
    EXPECT_EQ(private_temp_dir(), fs::path(getenv("HOME")) / ".cache" / "tamsel");

    // XDG_RUNTIME_DIR was unset above, so it stays unset when it had no value before the test.
    if (saved_runtime) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (saved_cache)
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
