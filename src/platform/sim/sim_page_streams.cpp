// Event streams: one server-sent-event response per page, written by the loop
// while its stream holds frames and parked while it holds none, so that a
// waiting stream never holds up the loop or a call.

#include <algorithm>
#include <cstring>

#include "platform/sim/sim_page_server_impl.hpp"

namespace tamsel::platform::sim {

namespace {

using namespace std::chrono_literals;

ssize_t read_stream(void* cls, uint64_t, char* buf, size_t max)
{
    StreamConnection& s = **static_cast<std::shared_ptr<StreamConnection>*>(cls);
    std::lock_guard lock(s.mutex);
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
    s->stream->set_waker(nullptr);
    s->stream->close();
}

}  // namespace

MHD_Result SimPageServer::Impl::start_stream(MHD_Connection* c)
{
    const char* window_arg = request_query(c, "window");
    auto s = std::make_shared<StreamConnection>(clock());
    s->connection = c;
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
    s->stream->set_waker([weak = std::weak_ptr<StreamConnection>(s)] {
        if (auto live = weak.lock()) {
            std::lock_guard lock(live->mutex);
            live->wake_locked();
        }
    });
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
