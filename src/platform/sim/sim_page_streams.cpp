// Event streams: one server-sent-event response per page, written by the loop
// while its stream holds frames and parked while it holds none, so that a
// waiting stream never holds up the loop or a call. A small frame pushed while
// the connection is parked goes straight to its socket from the pushing thread:
// the per-second tick reaches every open page without waking the loop.

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cstring>

#include "platform/sim/sim_page_server_impl.hpp"

namespace tamsel::platform::sim {

namespace {

using namespace std::chrono_literals;

// Frames up to this size are written on the pushing thread. A socket whose sent
// bytes were all acknowledged holds no data, and the kernel takes this much
// whole even when memory is short, so a frame is not split.
constexpr size_t DIRECT_FRAME_MOST = 2048;

ssize_t read_stream(void* cls, uint64_t, char* buf, size_t max)
{
    StreamConnection& s = **static_cast<std::shared_ptr<StreamConnection>*>(cls);
    std::lock_guard lock(s.mutex);
    if (s.broken) return MHD_CONTENT_READER_END_WITH_ERROR;
    if (s.offset >= s.pending.size()) {
        s.pending.clear();
        s.offset = 0;
        if (!s.greeted) {
            s.greeted = true;
            s.pending = ": connected\n\n";
        } else {
            auto frames = s.stream->wait(0ms);
            if (!frames) return MHD_CONTENT_READER_END_OF_STREAM;
            for (auto& frame : *frames) s.pending += frame;
            if (s.pending.empty()) {
                if (!s.ping_due) {
                    s.suspended = true;
                    MHD_suspend_connection(s.connection);
                    return 0;
                }
                s.pending = ": keep-alive\n\n";
            }
        }
        s.ping_due = false;
    }
    const size_t n = std::min(max, s.pending.size() - s.offset);
    std::memcpy(buf, s.pending.data() + s.offset, n);
    s.offset += n;
    s.last_write = s.clock.monotonic_now();
    return static_cast<ssize_t>(n);
}

void free_stream(void* cls)
{
    auto* holder = static_cast<std::shared_ptr<StreamConnection>*>(cls);
    std::shared_ptr<StreamConnection> s = *holder;
    delete holder;
    {
        std::lock_guard lock(s->mutex);
        s->alive = false;
    }
    s->stream->set_reader({});
    s->stream->close();
}

}  // namespace

std::string chunk_head(size_t size)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    char digits[2 * sizeof size];
    size_t n = 0;
    do {
        digits[n++] = HEX[size & 15];
        size >>= 4;
    } while (size != 0);
    std::string head(digits, n);
    std::reverse(head.begin(), head.end());
    return head + "\r\n";
}

bool StreamConnection::take_now(std::string_view frame)
{
    std::lock_guard lock(mutex);
    // Parked, the loop has sent all it took and sends nothing until it is woken.
    if (!chunked || !alive || !suspended || broken || frame.size() > DIRECT_FRAME_MOST)
        return false;
    if (stream->closed() || stream->holds_frames()) return false;
    // A reader still behind gets its frames from the loop, which waits for room.
    int unacknowledged = 0;
    if (ioctl(fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged != 0) return false;
    const std::string head = chunk_head(frame.size());
    static constexpr char TAIL[] = "\r\n";
    iovec parts[3] = {{const_cast<char*>(head.data()), head.size()},
                      {const_cast<char*>(frame.data()), frame.size()},
                      {const_cast<char*>(TAIL), 2}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 3;
    const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent == static_cast<ssize_t>(head.size() + frame.size() + 2)) {
        last_write = clock.monotonic_now();
        return true;
    }
    // Nothing went out: the loop sends the frame once the socket takes it, or
    // learns why it cannot.
    if (sent <= 0) return false;
    // The rest of a chunk cannot follow in another one. The connection ends, as
    // one too far behind does, and its page reconnects.
    broken = true;
    shutdown(fd, SHUT_RDWR);
    wake_locked();
    return true;
}

MHD_Result SimPageServer::Impl::start_stream(MHD_Connection* c, const RequestState& request)
{
    const char* window_arg = request_query(c, "window");
    auto s = std::make_shared<StreamConnection>(clock());
    s->connection = c;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    s->fd = info ? info->connect_fd : -1;
    s->chunked = request.http_1_1 && s->fd >= 0;
    {
        std::lock_guard lock(parked_mutex);
        if (stopping) return queue_reply(c, text_reply(503, "the program is stopping"));
        // Closed streams no longer count.
        std::erase_if(streams, [](const std::weak_ptr<StreamConnection>& w) {
            auto live = w.lock();
            return !live || live->stream->closed();
        });
        if (streams.size() >= config.limits.max_streams)
            return queue_reply(c, text_reply(503, "too many event streams"));
        // Registered before the headers go out, so a reader that has seen them
        // misses no later event.
        s->stream = config.events->open(window_arg ? window_arg : DEFAULT_WINDOW);
        streams.push_back(s);
    }
    s->stream->set_reader(s);
    auto* holder = new std::shared_ptr<StreamConnection>(s);
    MHD_Response* response =
        MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, read_stream, holder, free_stream);
    if (!response) {
        free_stream(holder);
        return MHD_NO;
    }
    MHD_add_response_header(response, "Content-Type", "text/event-stream");
    MHD_add_response_header(response, "Cache-Control", "no-cache");
    add_frame_headers(response, false);
    const MHD_Result queued = MHD_queue_response(c, 200, response);
    MHD_destroy_response(response);
    return queued;
}

std::optional<Clock::TimePoint> SimPageServer::Impl::ping_quiet_streams(Clock::TimePoint now)
{
    std::vector<std::shared_ptr<StreamConnection>> live;
    {
        std::lock_guard lock(parked_mutex);
        for (auto& w : streams)
            if (auto s = w.lock()) live.push_back(std::move(s));
    }
    std::optional<Clock::TimePoint> next;
    const auto due_at = [&](Clock::TimePoint at) {
        if (!next || at < *next) next = at;
    };
    const auto every = config.limits.keep_alive_every;
    for (auto& s : live) {
        std::lock_guard lock(s->mutex);
        if (!s->alive) continue;
        const auto quiet_until = s->last_write + every;
        if (s->suspended && now >= quiet_until) {
            s->ping_due = true;
            s->wake_locked();
            due_at(now + every);
        } else {
            // A stream still writing (its reader slow) is looked at again later.
            due_at(quiet_until > now ? quiet_until : now + every);
        }
    }
    return next;
}

}  // namespace tamsel::platform::sim
