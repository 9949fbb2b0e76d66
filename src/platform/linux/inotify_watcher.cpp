/*
 * Watches one directory with inotify on a thread of its own. watch() creates the inotify
 * descriptor, its watch and an eventfd, then hands them to InotifyWatch, whose thread polls both
 * and turns each event read into an FsEvent or an error for the handler. Destroying the watch
 * writes the eventfd and joins the thread. The handler runs on that thread, never on the caller's,
 * and a poll or read error ends the thread after it is reported.
 */
#include "platform/linux/inotify_watcher.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "base/unique_fd.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

// IN_ONLYDIR makes inotify_add_watch fail when the path is not a directory; IN_DELETE_SELF and
// IN_MOVE_SELF report on the directory itself.
constexpr uint32_t WATCH_MASK = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR;

class InotifyWatch final : public Watch {
public:
    InotifyWatch(UniqueFd inotify_fd, UniqueFd stop_fd, std::filesystem::path directory,
                 DirectoryWatcher::Handler handler, const std::string& thread_name)
        : inotify_fd_(std::move(inotify_fd)),
          stop_fd_(std::move(stop_fd)),
          directory_(std::move(directory)),
          handler_(std::move(handler))
    {
        // The thread starts in the body, after the initialiser list has set every member the loop
        // reads.
        thread_ = std::thread([this] { loop(); });
        // Linux takes at most 15 bytes (and refuses a longer name whole): the
        // rest is left out.
        pthread_setname_np(thread_.native_handle(), thread_name.substr(0, 15).c_str());
    }

    ~InotifyWatch() override
    {
        const uint64_t one = 1;
        // Wakes the loop's poll; it returns and the thread is joined before
        // the descriptors and the handler go away.
        while (::write(stop_fd_.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
        // After the join no handler call can be in progress, so the members can be destroyed in
        // their reverse order.
        thread_.join();
    }

private:
    void loop()
    {
        // alignas lets the start of the buffer be read as an inotify_event; one read can return
        // many events.
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            pollfd fds[2] = {{inotify_fd_.get(), POLLIN, 0}, {stop_fd_.get(), POLLIN, 0}};
            // A timeout of -1 blocks until either descriptor is readable.
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                handler_(fail(error_from_errno(directory_.string(), errno)));
                return;
            }
            // A stop request wins over pending events: events still queued when the eventfd is
            // written are never delivered.
            if (fds[1].revents != 0) return;
            const ssize_t n = read(inotify_fd_.get(), buffer, sizeof buffer);
            if (n < 0) {
                // The inotify descriptor is non-blocking, so a read after poll may still find
                // nothing and answer EAGAIN.
                if (errno == EINTR || errno == EAGAIN) continue;
                handler_(fail(error_from_errno(directory_.string(), errno)));
                return;
            }
            for (ssize_t offset = 0; offset < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // Each record is the fixed header followed by len bytes of name, which count its
                // terminating null and padding, so offset moves past both to reach the next
                // record.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                deliver(*event);
            }
        }
    }

    void deliver(const inotify_event& event)
    {
        // The handler receives the error, but the loop goes on polling afterwards.
        if (event.mask & IN_IGNORED) {
            // The directory itself went away; its watch is gone with it.
            handler_(fail("io", directory_.string() + ": watched directory was removed"));
            return;
        }
        FsEvent notice;
        // An overflow names nothing: some change may have been missed.
        if (!(event.mask & IN_Q_OVERFLOW))
            notice.paths.push_back(event.len > 0 ? directory_ / event.name : directory_);
        handler_(notice);
    }

    const UniqueFd inotify_fd_;
    const UniqueFd stop_fd_;
    const std::filesystem::path directory_;
    const DirectoryWatcher::Handler handler_;
    std::thread thread_;
};

class InotifyWatcher final : public DirectoryWatcher {
public:
    Result<std::unique_ptr<Watch>> watch(const std::filesystem::path& directory,
                                         Handler handler) override
    {
        UniqueFd inotify_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        // The caller names the directory; the context says which step failed.
        if (!inotify_fd) return fail(error_from_errno("inotify_init1", errno));
        // The watch descriptor is not kept: the one watch lasts until the inotify descriptor
        // closes.
        if (inotify_add_watch(inotify_fd.get(), directory.c_str(), WATCH_MASK) < 0)
            return fail(error_from_errno("inotify_add_watch", errno));
        UniqueFd stop_fd(eventfd(0, EFD_CLOEXEC));
        if (!stop_fd) return fail(error_from_errno("eventfd", errno));
        // The watch, and with it the thread, is made only after all three steps succeed, so a
        // failure leaves no thread running.
        return std::unique_ptr<Watch>(std::make_unique<InotifyWatch>(
            std::move(inotify_fd), std::move(stop_fd), directory, std::move(handler),
            thread_name_));
    }

    // The same name is given to the thread of every watch this watcher makes.
    explicit InotifyWatcher(std::string thread_name) : thread_name_(std::move(thread_name)) {}

private:
    const std::string thread_name_;
};

}  // namespace

std::unique_ptr<DirectoryWatcher> make_inotify_watcher(std::string thread_name)
{
    return std::make_unique<InotifyWatcher>(std::move(thread_name));
}

}  // namespace tamsel::platform::linux_desktop
