/*
 * Watches the directory that holds the hosts file, not the file itself, and turns each matching
 * notice into a set flag plus a wake. watch_hosts_file builds a HostsEventHandler from the path
 * and hands a copy of it to DirectoryWatcher::watch. on_hosts_event checks each notice's paths
 * against the file name or the directory. flag then stores true in the atomic shared with the
 * worker and calls wake.
 */
#include "engine/hosts_watcher.hpp"

#include <condition_variable>
#include <mutex>

#include "base/log.hpp"

namespace tamsel::engine {

namespace {

std::optional<std::string> last_component(const std::filesystem::path& path)
{
    const std::filesystem::path name = path.filename();
    // A path ending in a separator, such as "/etc/", has an empty filename and yields none.
    if (name.empty()) return std::nullopt;
    return name.string();
}

}  // namespace

HostsEventHandler make_hosts_event_handler(const std::filesystem::path& hosts_path,
                                           std::shared_ptr<std::atomic<bool>> hosts_dirty,
                                           std::function<void()> wake)
{
    return HostsEventHandler{
        last_component(hosts_path), std::move(hosts_dirty),
        hosts_path.has_parent_path() ? std::optional(hosts_path.parent_path()) : std::nullopt,
        std::move(wake)};
}

namespace {

void flag(const HostsEventHandler& handler)
{
    handler.hosts_dirty->store(true);
    if (handler.wake) handler.wake();
}

}  // namespace

void on_hosts_event(const HostsEventHandler& handler, const Result<platform::FsEvent>& event)
{
    if (!event) return;
    // A notice without paths cannot be ruled out, so it counts as a change.
    if (event->paths.empty()) {
        flag(handler);
        return;
    }
    for (const auto& path : event->paths) {
        // Only the last component is compared: for "/etc/hosts", a notice on "/etc/hosts.tmp" does
        // not match. One match is enough to flag the notice.
        if (last_component(path) == handler.watched_name || path == handler.directory) {
            flag(handler);
            return;
        }
    }
}

std::unique_ptr<platform::Watch> watch_hosts_file(platform::DirectoryWatcher& watcher,
                                                  const std::filesystem::path& hosts_path,
                                                  std::shared_ptr<std::atomic<bool>> hosts_dirty,
                                                  std::function<void()> wake)
{
    const std::filesystem::path directory =
        hosts_path.has_parent_path() ? hosts_path.parent_path() : hosts_path;
    HostsEventHandler handler =
        make_hosts_event_handler(hosts_path, std::move(hosts_dirty), std::move(wake));
    // The handler is captured by value, so the callback keeps its own shared_ptr to the flag for
    // as long as the watch lives.
    auto watch = watcher.watch(directory, [handler](const Result<platform::FsEvent>& event) {
        on_hosts_event(handler, event);
    });
    if (!watch) {
        log::warn(log::TARGET_WATCHER, "can't watch {}: {}", directory.string(),
                  watch.error().message);
        return nullptr;
    }
    return std::move(*watch);
}

}  // namespace tamsel::engine
