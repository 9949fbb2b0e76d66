#include "platform/linux/removal_watch.hpp"

#include <atomic>
#include <vector>

namespace tamsel::platform::linux_desktop {

namespace {

// Both directories' notices come here, each on its own watcher thread.
struct RemovalLook {
    RemovalPlaces places;
    std::function<void()> removed;
    std::atomic<bool> told{false};

    void look()
    {
        if (told.load() || !program_being_removed(places)) return;
        if (!told.exchange(true)) removed();
    }
};

class Watches final : public Watch {
public:
    // The watches stop (their threads joined) before the look they share goes.
    std::shared_ptr<RemovalLook> look;
    std::vector<std::unique_ptr<Watch>> watches;
};

}  // namespace

Result<std::unique_ptr<Watch>> watch_program_removal(DirectoryWatcher& watcher,
                                                     RemovalPlaces places,
                                                     std::function<void()> removed)
{
    if (!runs_installed(places)) return std::unique_ptr<Watch>();
    auto watches = std::make_unique<Watches>();
    watches->look = std::make_shared<RemovalLook>();
    watches->look->places = std::move(places);
    watches->look->removed = std::move(removed);
    std::vector<std::filesystem::path> directories{watches->look->places.installed.parent_path()};
    if (const auto flag_dir = watches->look->places.flag.parent_path(); flag_dir != directories[0])
        directories.push_back(flag_dir);
    for (const auto& directory : directories) {
        // A failed read or a directory that went away is a change too.
        auto watch = watcher.watch(directory, [look = watches->look](const Result<FsEvent>&) {
            look->look();
        });
        if (!watch)
            return fail(Error{watch.error().code, directory.string() + ": " + watch.error().message});
        watches->watches.push_back(std::move(*watch));
    }
    // After the watches started, so that no change falls between.
    watches->look->look();
    return std::unique_ptr<Watch>(std::move(watches));
}

}  // namespace tamsel::platform::linux_desktop
