#include "platform/linux/removal_watch.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "platform/linux/inotify_watcher.hpp"
#include "support/testing.hpp"

namespace tamsel::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// An installed program's places in a private directory: bin/tamsel and
// libexec/tamsel/removing.
struct Installation {
    testing::TempDir dir;
    fs::path installed = dir.path() / "bin" / "tamsel";
    fs::path flag = dir.path() / "libexec" / "tamsel" / "removing";

    Installation()
    {
        fs::create_directories(installed.parent_path());
        fs::create_directories(flag.parent_path());
        testing::write_file(installed, "program");
    }
    RemovalPlaces running(const fs::path& self) const { return {self, installed, flag}; }
    RemovalPlaces running_installed() const { return running(installed); }
    RemovalPlaces running_deleted() const { return running(installed.string() + " (deleted)"); }
};

TEST(ProgramRemoval, OnlyAnInstalledProgramWhosePackageGoesIsBeingRemoved)
{
    Installation at;
    const fs::path elsewhere = at.dir.path() / "build" / "tamsel";
    struct Case {
        const char* name;
        RemovalPlaces places;
        bool flag;
        bool file;
        bool installed;
        bool removed;
    } cases[] = {
        {"installed, nothing happens", at.running_installed(), false, true, true, false},
        {"installed, the removal began", at.running_installed(), true, true, true, true},
        {"upgraded: a new file took the old one's place", at.running_deleted(), false, true,
         true, false},
        {"upgraded, then its package removed", at.running_deleted(), false, false, true, true},
        // The flag is the removal's first step; an old copy whose file was
        // already replaced waits for the file to go.
        {"upgraded, the flag only", at.running_deleted(), true, true, true, false},
        {"run from a build tree", at.running(elsewhere), true, false, false, false},
        {"its own file unknown", at.running(""), true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.flag)
            testing::write_file(at.flag, "");
        else
            fs::remove(at.flag);
        if (c.file)
            testing::write_file(at.installed, "program");
        else
            fs::remove(at.installed);
        EXPECT_EQ(runs_installed(c.places), c.installed);
        EXPECT_EQ(program_being_removed(c.places), c.removed);
    }
}

// The real inotify watcher, with every notice its watches deliver recorded
// after the watch's own handler ran: a new file named "sync-N" marks the point
// up to which the earlier changes were looked at.
class RecordingWatcher final : public DirectoryWatcher {
public:
    Result<std::unique_ptr<Watch>> watch(const fs::path& directory, Handler handler) override
    {
        ++watches;
        return inner_->watch(directory, [this, handler](const Result<FsEvent>& event) {
            handler(event);
            std::lock_guard lock(mutex_);
            if (event)
                for (const auto& path : event->paths) seen_.insert(path.filename().string());
            seen_changed_.notify_all();
        });
    }

    // Makes `directory`/sync-N and waits until its notice was handled.
    void sync(const fs::path& directory)
    {
        const std::string name = "sync-" + std::to_string(++syncs_);
        testing::write_file(directory / name, "");
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(seen_changed_.wait_for(lock, testing::WAIT_DEADLINE,
                                           [&] { return seen_.count(name) > 0; }))
            << "no notice of " << (directory / name);
    }

    std::atomic<int> watches{0};

private:
    std::unique_ptr<DirectoryWatcher> inner_ = make_inotify_watcher("removal-test");
    std::mutex mutex_;
    std::condition_variable seen_changed_;
    std::set<std::string> seen_;
    int syncs_ = 0;
};

class RemovalWatchTest : public ::testing::Test {
protected:
    std::function<void()> count()
    {
        return [this] {
            std::lock_guard lock(mutex_);
            ++told_;
            told_changed_.notify_all();
        };
    }
    int told()
    {
        std::lock_guard lock(mutex_);
        return told_;
    }
    void wait_told()
    {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(told_changed_.wait_for(lock, testing::WAIT_DEADLINE, [&] { return told_ > 0; }))
            << "the removal was not told";
    }

    Installation at;
    RecordingWatcher watcher;

private:
    std::mutex mutex_;
    std::condition_variable told_changed_;
    int told_ = 0;
};

TEST_F(RemovalWatchTest, TellsOnceWhenTheRemovalFlagAppearsAndNotBefore)
{
    auto watch = watch_program_removal(watcher, at.running_installed(), count());
    ASSERT_OK(watch);
    ASSERT_NE(*watch, nullptr);
    // Both directories are watched: the program's and the flag's.
    EXPECT_EQ(watcher.watches.load(), 2);

    // Other files come and go in both directories: nothing is told.
    testing::write_file(at.installed.parent_path() / "other", "x");
    fs::remove(at.installed.parent_path() / "other");
    watcher.sync(at.installed.parent_path());
    watcher.sync(at.flag.parent_path());
    EXPECT_EQ(told(), 0);

    testing::write_file(at.flag, "");
    wait_told();
    // The removal goes on (the program's file is deleted): told only once.
    fs::remove(at.installed);
    watcher.sync(at.installed.parent_path());
    watcher.sync(at.flag.parent_path());
    EXPECT_EQ(told(), 1);
}

TEST_F(RemovalWatchTest, AnUpgradedCopyIsToldWhenItsFileGoesWithNoneInItsPlace)
{
    auto watch = watch_program_removal(watcher, at.running_deleted(), count());
    ASSERT_OK(watch);
    ASSERT_NE(*watch, nullptr);
    // The next upgrade replaces the file again, as a package manager does.
    testing::write_file(at.installed.string() + ".new", "newer program");
    fs::rename(at.installed.string() + ".new", at.installed);
    watcher.sync(at.installed.parent_path());
    EXPECT_EQ(told(), 0);

    fs::remove(at.installed);
    wait_told();
}

TEST_F(RemovalWatchTest, AProgramAlreadyBeingRemovedIsToldAtOnce)
{
    testing::write_file(at.flag, "");
    auto watch = watch_program_removal(watcher, at.running_installed(), count());
    ASSERT_OK(watch);
    // On the calling thread, before the answer.
    EXPECT_EQ(told(), 1);
}

TEST_F(RemovalWatchTest, AProgramRunFromElsewhereIsNotWatched)
{
    testing::write_file(at.flag, "");
    auto watch = watch_program_removal(watcher, at.running(at.dir.path() / "build" / "tamsel"),
                                       count());
    ASSERT_OK(watch);
    EXPECT_EQ(*watch, nullptr);
    EXPECT_EQ(watcher.watches.load(), 0);
    EXPECT_EQ(told(), 0);
}

TEST_F(RemovalWatchTest, ADirectoryThatCannotBeWatchedIsAnError)
{
    fs::remove_all(at.flag.parent_path());
    auto watch = watch_program_removal(watcher, at.running_installed(), count());
    ASSERT_FALSE(watch);
    EXPECT_NE(watch.error().message.find(at.flag.parent_path().string()), std::string::npos)
        << watch.error().text();
}

}  // namespace
}  // namespace tamsel::platform::linux_desktop
