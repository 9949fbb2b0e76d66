#include "engine/hosts_watcher.hpp"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "captured_log.hpp"
#include "platform/linux/inotify_watcher.hpp"
#include "support/testing.hpp"

namespace tamsel::engine {
namespace {

namespace fs = std::filesystem;

TEST(HostsWatcher, FlagsNoticesThatNameTheHostsFile)
{
    struct Case {
        const char* name;
        Result<platform::FsEvent> event;
        bool flagged;
    } cases[] = {
        {"error", fail("io", "overflow"), false},
        {"no paths", platform::FsEvent{}, true},
        {"hosts", platform::FsEvent{{"/etc/hosts"}}, true},
        {"sibling", platform::FsEvent{{"/etc/hosts.allow"}}, false},
        {"hosts second", platform::FsEvent{{"/etc/passwd", "/etc/hosts"}}, true},
        // The directory made writable again may let a failed write through.
        {"directory itself", platform::FsEvent{{"/etc"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto flag = std::make_shared<std::atomic<bool>>(false);
        on_hosts_event(make_hosts_event_handler("/etc/hosts", flag), c.event);
        EXPECT_EQ(flag->load(), c.flagged);
    }
}

// A real inotify watch on a private directory. Every notice goes through
// on_hosts_event; a new file named "sync-N" marks the point up to which notices of
// earlier changes must have arrived, so no test waits on a timer alone.
class HostsWatcherDirectory : public ::testing::Test {
protected:
    HostsWatcherDirectory()
        : hosts_(dir_.path() / "hosts"),
          flag_(std::make_shared<std::atomic<bool>>(false)),
          watcher_(platform::linux_desktop::make_inotify_watcher(HOSTS_WATCHER_THREAD))
    {
        testing::write_file(hosts_, "127.0.0.1 localhost\n");
        const HostsEventHandler handler = make_hosts_event_handler(hosts_, flag_);
        auto watch =
            watcher_->watch(dir_.path(), [this, handler](const Result<platform::FsEvent>& e) {
                on_hosts_event(handler, e);
                if (e && !e->paths.empty() &&
                    e->paths.front().filename().string().starts_with("sync-")) {
                    std::lock_guard guard(mutex_);
                    last_sync_ = e->paths.front().filename().string();
                    synced_.notify_all();
                }
            });
        EXPECT_OK(watch);
        if (watch) watch_ = std::move(*watch);
    }

    // Creates a new sync file and waits until a notice naming it has been
    // handled; notices come in order, so those of earlier changes were too.
    void sync()
    {
        const std::string name = "sync-" + std::to_string(++syncs_);
        testing::write_file(dir_.path() / name, "x");
        std::unique_lock lock(mutex_);
        // The bound only guards against a hang; the notice comes in microseconds.
        ASSERT_TRUE(
            synced_.wait_for(lock, std::chrono::seconds(10), [&] { return last_sync_ == name; }));
    }

    testing::TempDir dir_;
    fs::path hosts_;
    std::shared_ptr<std::atomic<bool>> flag_;
    std::unique_ptr<platform::DirectoryWatcher> watcher_;
    std::mutex mutex_;
    std::condition_variable synced_;
    int syncs_ = 0;
    std::string last_sync_;  // Guarded by mutex_.
    std::unique_ptr<platform::Watch> watch_;
};

TEST_F(HostsWatcherDirectory, SiblingChangesLeaveTheFlagAlone)
{
    testing::write_file(dir_.path() / "hosts.allow", "ALL: LOCAL\n");
    fs::rename(dir_.path() / "hosts.allow", dir_.path() / "hosts.deny");
    fs::remove(dir_.path() / "hosts.deny");
    sync();
    EXPECT_FALSE(flag_->load());
}

TEST_F(HostsWatcherDirectory, WritesAndRenamesOfTheHostsFileSetTheFlag)
{
    testing::write_file(hosts_, "0.0.0.0 changed\n");
    sync();
    EXPECT_TRUE(flag_->exchange(false));

    fs::rename(hosts_, dir_.path() / "hosts.saved");
    sync();
    EXPECT_TRUE(flag_->exchange(false));
    fs::rename(dir_.path() / "hosts.saved", hosts_);
    sync();
    EXPECT_TRUE(flag_->exchange(false));

    fs::permissions(hosts_, fs::perms::owner_read | fs::perms::owner_write);
    sync();
    EXPECT_TRUE(flag_->exchange(false));
}

TEST(HostsWatcherRun, WarnsAndAnswersNoWatchWhenTheDirectoryCannotBeWatched)
{
    testing::TempDir dir;
    testing::start_log_capture();
    auto watcher = platform::linux_desktop::make_inotify_watcher(HOSTS_WATCHER_THREAD);
    auto watch = watch_hosts_file(*watcher, dir.path() / "missing" / "hosts",
                                  std::make_shared<std::atomic<bool>>(false));
    EXPECT_EQ(watch, nullptr);
    EXPECT_EQ(testing::captured_log(),
              std::vector<std::string>{"[WARN] can't watch " + (dir.path() / "missing").string() +
                                       ": inotify_add_watch: No such file or directory"});
}

// The names of this process's threads, as the kernel shows them.
std::vector<std::string> thread_names()
{
    std::vector<std::string> names;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name);
    }
    return names;
}

TEST(HostsWatcherRun, TheNoticesComeOnTheHostsWatchersThread)
{
    testing::TempDir dir;
    auto watcher = platform::linux_desktop::make_inotify_watcher(HOSTS_WATCHER_THREAD);
    auto watch = watch_hosts_file(*watcher, dir.path() / "hosts",
                                  std::make_shared<std::atomic<bool>>(false));
    ASSERT_NE(watch, nullptr);
    // "tamsel-hosts-watcher" cut to the 15 bytes a Linux thread name holds.
    const auto names = thread_names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "tamsel-hosts-wa"), 1);
    watch.reset();
    const auto after = thread_names();
    EXPECT_EQ(std::count(after.begin(), after.end(), "tamsel-hosts-wa"), 0);
}

TEST(HostsWatcherRun, WatchesWhileTheWatchLives)
{
    testing::TempDir dir;
    auto flag = std::make_shared<std::atomic<bool>>(false);
    auto watcher = platform::linux_desktop::make_inotify_watcher(HOSTS_WATCHER_THREAD);
    auto watch = watch_hosts_file(*watcher, dir.path() / "hosts", flag);
    ASSERT_NE(watch, nullptr);
    testing::write_file(dir.path() / "hosts", "x\n");
    // Bounded wait for the watcher's thread; it never needs more than a moment.
    for (int i = 0; i < 10000 && !flag->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(flag->load());

    watch.reset();
    flag->store(false);
    testing::write_file(dir.path() / "hosts", "y\n");
    sync();
    EXPECT_FALSE(flag->load());
}

}  // namespace
}  // namespace tamsel::engine
