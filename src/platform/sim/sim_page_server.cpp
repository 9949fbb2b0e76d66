#include "platform/sim/sim_page_server.hpp"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/text_case.hpp"
#include "base/try.hpp"
#include "platform/sim/page_files.hpp"
#include "platform/sim/sim_token.hpp"

namespace tamsel::platform::sim {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* LOOPBACK = "127.0.0.1";
constexpr const char* DEFAULT_WINDOW = "panel";
constexpr const char* SESSION_COOKIE = "tamsel_session";
// A connection silent this long between requests is closed by the loop itself.
constexpr unsigned IDLE_TIMEOUT_S = 30;
constexpr int LISTEN_BACKLOG = 128;

enum class Route { Invoke, Events, Notifications, Control, Page };

struct Reply {
    int status = 200;
    std::string body;
    std::string type = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
};

Reply text_reply(int status, std::string_view message)
{
    return Reply{status, std::string(message) + "\n", "text/plain; charset=utf-8", {}};
}

Reply json_reply(int status, std::string json)
{
    return Reply{status, std::move(json), "application/json", {}};
}

std::string json_string(std::string_view text)
{
    std::string out;
    json::TextWriter writer(out, false);
    writer.string(text);
    return out;
}

// The body of /invoke, checked: `cmd` a string, `args` an object when present,
// `window` a string when present.
struct InvokeBody {
    std::string cmd;
    json::Value args = json::Value::object();
    std::string window = DEFAULT_WINDOW;
};

Result<InvokeBody> read_invoke_body(std::string_view text)
{
    auto parsed = json::parse_json(text);
    if (!parsed) return tl::unexpected(parsed.error());
    const json::Value& body = *parsed;
    if (!body.is_object()) return fail("invalid", "the body is not a JSON object");
    InvokeBody out;
    const json::Value* cmd = body.find("cmd");
    if (!cmd || !cmd->is_string()) return fail("invalid", "`cmd` must be a string");
    out.cmd = cmd->as_string();
    if (const json::Value* args = body.find("args"); args && !args->is_null()) {
        if (!args->is_object()) return fail("invalid", "`args` must be an object");
        out.args = *args;
    }
    if (const json::Value* window = body.find("window"); window && !window->is_null()) {
        if (!window->is_string()) return fail("invalid", "`window` must be a string");
        out.window = window->as_string();
    }
    return out;
}

std::string notifications_json(const std::vector<RecordedNotification>& list)
{
    std::string out;
    json::TextWriter w(out, false);
    w.begin_array();
    for (const auto& n : list) {
        w.begin_object();
        w.key("title");
        w.string(n.title);
        w.key("body");
        w.string(n.body);
        w.key("sound");
        if (n.sound)
            w.string(*n.sound);
        else
            w.null();
        w.end_object();
    }
    w.end_array();
    return out;
}

std::string percent_encode(std::string_view text)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
    return out;
}

const char* header(MHD_Connection* c, const char* name)
{
    return MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
}

const char* query(MHD_Connection* c, const char* name)
{
    return MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, name);
}

// A page call waiting for its command: shared by the loop and the reply, which
// may come on any thread, before or after the loop parks the connection.
struct PendingCall {
    std::mutex mutex;
    MHD_Connection* connection = nullptr;  // Guarded by mutex. Null once done.
    bool suspended = false;                // Guarded by mutex.
    std::optional<PageAnswer> answer;      // Guarded by mutex.
    bool abandoned = false;                // Guarded by mutex. The server is stopping.
};

// One request as the loop sees it between its calls.
struct RequestState {
    Route route = Route::Page;
    size_t body_limit = 0;
    std::string body;
    std::shared_ptr<PendingCall> call;
};

}  // namespace

// An event stream's connection. The loop writes what the stream holds; with
// nothing to write it parks the connection until the stream's waker (a push or
// a close) or the sweeper (a keep-alive line is due) brings it back.
struct StreamConnection {
    std::shared_ptr<EventStream> stream;
    MHD_Connection* connection = nullptr;
    std::mutex mutex;
    bool suspended = false;  // Guarded by mutex.
    bool alive = true;       // Guarded by mutex. False once the response is gone.
    bool greeted = false;    // Guarded by mutex.
    bool ping_due = false;   // Guarded by mutex.
    std::string pending;     // Guarded by mutex.
    size_t offset = 0;       // Guarded by mutex.
    Clock::time_point last_write = Clock::now();  // Guarded by mutex.

    // Brings a parked connection back to the loop.
    // Requires: `mutex` is held.
    void wake_locked()
    {
        if (alive && suspended) {
            suspended = false;
            MHD_resume_connection(connection);
        }
    }
};

struct SimPageServer::Impl {
    PageServerConfig config;
    int port = 0;
    std::string origin_text;
    std::string host_ip;    // "127.0.0.1:<port>"
    std::string host_name;  // "localhost:<port>"
    MHD_Daemon* daemon = nullptr;
    bool stopped = false;

    // Connections and when their current request began, for the deadline.
    struct Tracked {
        int fd = -1;
        Clock::time_point started;
        bool arriving = true;
        bool cut = false;
    };
    std::mutex connections_mutex;
    std::map<MHD_Connection*, Tracked> connections;  // Guarded by connections_mutex.

    // What stop() must bring back before the loop ends.
    std::mutex parked_mutex;
    bool stopping = false;                                 // Guarded by parked_mutex.
    std::vector<std::weak_ptr<StreamConnection>> streams;  // Guarded by parked_mutex.
    std::vector<std::weak_ptr<PendingCall>> calls;         // Guarded by parked_mutex.
    size_t open_streams = 0;                               // Guarded by parked_mutex.

    std::thread sweeper;
    std::mutex sweep_mutex;
    std::condition_variable sweep_wake;
    bool sweep_stop = false;  // Guarded by sweep_mutex.
    // Counts new connections and requests: each may bring a deadline sooner than
    // the one the sweeper sleeps until.
    uint64_t deadlines_added = 0;  // Guarded by sweep_mutex.

    // --- admission -------------------------------------------------------------

    bool authorized(MHD_Connection* c) const
    {
        static constexpr std::string_view BEARER = "Bearer ";
        if (const char* auth = header(c, "Authorization")) {
            std::string_view a(auth);
            if (a.rfind(BEARER, 0) == 0 && token_equals(a.substr(BEARER.size()), config.token))
                return true;
        }
        if (const char* t = query(c, "token"); t && token_equals(t, config.token)) return true;
        if (const char* s = MHD_lookup_connection_value(c, MHD_COOKIE_KIND, SESSION_COOKIE);
            s && token_equals(s, config.token))
            return true;
        return false;
    }

    // Checks a request whose headers have arrived, before any body is read;
    // answers the refusal, if any, and fills in the route and its body limit.
    std::optional<Reply> admit(MHD_Connection* c, std::string_view path, std::string_view method,
                               RequestState& request) const
    {
        const char* host = header(c, "Host");
        if (!host || (host != host_ip && host != host_name)) return text_reply(403, "foreign host");
        // The page's origin is the address it was opened at: 127.0.0.1 or
        // localhost with this port, whichever the host names; nothing else.
        if (const char* origin = header(c, "Origin");
            origin && std::string_view(origin) != "http://" + std::string(host))
            return text_reply(403, "foreign origin");

        const bool get = method == "GET" || method == "HEAD";
        if (path == "/invoke") {
            request.route = Route::Invoke;
            if (method != "POST") return text_reply(405, "method not allowed");
            request.body_limit = config.limits.max_invoke_body;
        } else if (path == "/events") {
            request.route = Route::Events;
            if (!get) return text_reply(405, "method not allowed");
        } else if (path == "/control/notifications") {
            request.route = Route::Notifications;
            if (!get) return text_reply(405, "method not allowed");
        } else if (path.rfind("/control/", 0) == 0) {
            request.route = Route::Control;
            request.body_limit = config.limits.max_control_body;
        } else {
            request.route = Route::Page;
            if (!get) return text_reply(405, "method not allowed");
        }
        if (request.route != Route::Page && !authorized(c))
            return text_reply(401, "missing or wrong token");
        if (request.route == Route::Control) {
            const bool found = config.control && config.control->find(method, path);
            if (!found)
                return config.control && config.control->knows_path(path)
                           ? text_reply(405, "method not allowed")
                           : text_reply(404, "no such control route");
        }
        if (const char* length = header(c, "Content-Length")) {
            char* end = nullptr;
            errno = 0;
            const unsigned long long n = std::strtoull(length, &end, 10);
            if (errno != 0 || end == length || n > request.body_limit)
                return text_reply(413, "the body is too large");
        }
        return std::nullopt;
    }

    // --- answers ---------------------------------------------------------------

    static constexpr const char* FRAME_POLICY = "Content-Security-Policy";
    static constexpr const char* FRAME_NONE = "frame-ancestors 'none'";
    static constexpr const char* FRAME_SELF = "frame-ancestors 'self'";
    static constexpr const char* FRAME_OPTIONS = "X-Frame-Options";
    static constexpr const char* FRAME_OPTIONS_NONE = "DENY";
    static constexpr const char* FRAME_OPTIONS_SELF = "SAMEORIGIN";

    static void add_frame_headers(MHD_Response* response, bool own_origin)
    {
        MHD_add_response_header(response, FRAME_POLICY, own_origin ? FRAME_SELF : FRAME_NONE);
        MHD_add_response_header(response, FRAME_OPTIONS,
                                own_origin ? FRAME_OPTIONS_SELF : FRAME_OPTIONS_NONE);
    }

    static MHD_Result queue(MHD_Connection* c, const Reply& reply)
    {
        MHD_Response* response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response) return MHD_NO;
        MHD_add_response_header(response, "Content-Type", reply.type.c_str());
        bool frames_set = false;
        for (const auto& [k, v] : reply.headers) {
            MHD_add_response_header(response, k.c_str(), v.c_str());
            frames_set = frames_set || k == FRAME_POLICY;
        }
        // Cookies ignore ports: a page on another port of this host could frame
        // ours with the session. No answer may be framed unless it says so.
        if (!frames_set) add_frame_headers(response, false);
        const MHD_Result queued =
            MHD_queue_response(c, static_cast<unsigned>(reply.status), response);
        MHD_destroy_response(response);
        return queued;
    }

    static Reply answer_reply(const PageAnswer& answer)
    {
        return json_reply(200, answer.ok ? "{\"ok\":" + answer.text + "}"
                                         : "{\"err\":" + json_string(answer.text) + "}");
    }

    MHD_Result start_invoke(MHD_Connection* c, RequestState& request)
    {
        auto body = read_invoke_body(request.body);
        if (!body) return queue(c, text_reply(400, excerpt(body.error().text())));

        auto call = std::make_shared<PendingCall>();
        call->connection = c;
        {
            std::lock_guard lock(parked_mutex);
            if (stopping) return queue(c, text_reply(503, "the program is stopping"));
            calls.push_back(call);
        }
        request.call = call;
        config.invoke(body->cmd, body->args, body->window, [call](PageAnswer answer) {
            std::lock_guard lock(call->mutex);
            if (call->answer) return;
            call->answer = std::move(answer);
            if (call->suspended && call->connection) {
                call->suspended = false;
                MHD_resume_connection(call->connection);
            }
        });
        return finish_invoke(c, request);
    }

    // Answers the call when its command is done; otherwise parks the connection
    // until the reply brings it back.
    static MHD_Result finish_invoke(MHD_Connection* c, RequestState& request)
    {
        PendingCall& call = *request.call;
        std::unique_lock lock(call.mutex);
        if (call.answer) {
            Reply reply = answer_reply(*call.answer);
            lock.unlock();
            return queue(c, reply);
        }
        if (call.abandoned) {
            lock.unlock();
            return queue(c, text_reply(503, "the program is stopping"));
        }
        call.suspended = true;
        MHD_suspend_connection(c);
        return MHD_YES;
    }

    static ssize_t read_stream(void* cls, uint64_t, char* buf, size_t max)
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
        s.last_write = Clock::now();
        return static_cast<ssize_t>(n);
    }

    static void free_stream(void* cls)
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

    MHD_Result start_stream(MHD_Connection* c)
    {
        const char* window_arg = query(c, "window");
        auto s = std::make_shared<StreamConnection>();
        s->connection = c;
        {
            std::lock_guard lock(parked_mutex);
            if (stopping) return queue(c, text_reply(503, "the program is stopping"));
            // Closed streams no longer count.
            std::erase_if(streams, [](const std::weak_ptr<StreamConnection>& w) {
                auto live = w.lock();
                return !live || live->stream->closed();
            });
            if (streams.size() >= config.limits.max_streams)
                return queue(c, text_reply(503, "too many event streams"));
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
        MHD_Response* response = MHD_create_response_from_callback(
            MHD_SIZE_UNKNOWN, 4096, read_stream, holder, free_stream);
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

    Reply control_reply(MHD_Connection* c, std::string_view method, std::string_view path,
                        const RequestState& request) const
    {
        const ControlHandler* handler = config.control->find(method, path);
        if (!handler) return text_reply(404, "no such control route");
        ControlRequest control;
        control.method = std::string(method);
        control.path = std::string(path);
        MHD_get_connection_values(
            c, MHD_GET_ARGUMENT_KIND,
            [](void* cls, MHD_ValueKind, const char* key, const char* value) {
                if (key && value)
                    (*static_cast<std::map<std::string, std::string>*>(cls))[key] = value;
                return MHD_YES;
            },
            &control.query);
        if (!request.body.empty()) {
            auto parsed = json::parse_json(request.body);
            if (!parsed)
                return json_reply(400, control_error(400, excerpt(parsed.error().text())).json);
            control.body = std::move(*parsed);
        }
        ControlReply reply = (*handler)(control);
        return json_reply(reply.status, std::move(reply.json));
    }

    // A page address carrying the token: set the session cookie and send the
    // browser to the same address without it, so the token leaves the address bar.
    Reply session_redirect(MHD_Connection* c, std::string_view path) const
    {
        std::string location(path);
        std::vector<std::pair<std::string, std::string>> rest;
        MHD_get_connection_values(
            c, MHD_GET_ARGUMENT_KIND,
            [](void* cls, MHD_ValueKind, const char* key, const char* value) {
                if (key && std::string_view(key) != "token")
                    static_cast<std::vector<std::pair<std::string, std::string>>*>(cls)
                        ->emplace_back(key, value ? value : "");
                return MHD_YES;
            },
            &rest);
        char sep = '?';
        for (const auto& [k, v] : rest) {
            location += sep + percent_encode(k) + "=" + percent_encode(v);
            sep = '&';
        }
        Reply reply = text_reply(302, "signed in");
        reply.headers.emplace_back("Location", location);
        reply.headers.emplace_back("Set-Cookie", std::string(SESSION_COOKIE) + "=" + config.token +
                                                     "; Path=/; HttpOnly; SameSite=Strict");
        return reply;
    }

    Reply page_reply(MHD_Connection* c, std::string_view path) const
    {
        if (const char* t = query(c, "token")) {
            if (!token_equals(t, config.token)) return text_reply(401, "missing or wrong token");
            return session_redirect(c, path);
        }
        const EmbeddedAsset* asset = nullptr;
        if (path == "/") {
            asset = find_embedded_asset(config.desktop, "/");
        } else {
            asset = find_embedded_asset(config.pages, path);
            if (!asset) asset = find_embedded_asset(config.pages, std::string(path) + ".html");
        }
        if (!asset) return text_reply(404, "not found");
        Reply reply;
        // "/" names no file; the desktop page it stands for is HTML.
        reply.type =
            path == "/" ? "text/html; charset=utf-8" : std::string(content_type_for(asset->path));
        reply.headers.emplace_back("Vary", "Accept-Encoding");
        reply.headers.emplace_back("Cache-Control", "no-cache");
        // The desktop page frames the windows' pages itself, from this origin.
        const bool framed_by_desktop = path != "/";
        reply.headers.emplace_back(FRAME_POLICY, framed_by_desktop ? FRAME_SELF : FRAME_NONE);
        reply.headers.emplace_back(FRAME_OPTIONS,
                                   framed_by_desktop ? FRAME_OPTIONS_SELF : FRAME_OPTIONS_NONE);
        const char* accept = header(c, "Accept-Encoding");
        if (accept && accepts_brotli(accept)) {
            reply.body = std::string(asset->brotli);
            reply.headers.emplace_back("Content-Encoding", "br");
            return reply;
        }
        auto bytes = decompress_asset(*asset);
        if (!bytes) return text_reply(500, bytes.error().text());
        reply.body = std::move(*bytes);
        return reply;
    }

    // --- the loop's callbacks ----------------------------------------------------

    MHD_Result on_request(MHD_Connection* c, const char* url, const char* method,
                          const char* upload_data, size_t* upload_size, void** state)
    {
        auto* request = static_cast<RequestState*>(*state);
        if (!request) {
            request = new RequestState;
            *state = request;
            if (auto refusal = admit(c, url, method, *request)) return queue(c, *refusal);
            return MHD_YES;
        }
        if (*upload_size != 0) {
            // Chunked bodies have no length up front: the limit holds as they arrive.
            if (request->body.size() + *upload_size > request->body_limit) return MHD_NO;
            request->body.append(upload_data, *upload_size);
            *upload_size = 0;
            return MHD_YES;
        }
        mark_arrived(c);
        if (request->call) return finish_invoke(c, *request);
        switch (request->route) {
        case Route::Invoke:
            return start_invoke(c, *request);
        case Route::Events:
            return start_stream(c);
        case Route::Notifications:
            return queue(c, json_reply(200, notifications_json(config.notifier->notifications())));
        case Route::Control:
            return queue(c, control_reply(c, method, url, *request));
        case Route::Page:
            return queue(c, page_reply(c, url));
        }
        return MHD_NO;
    }

    void on_completed(MHD_Connection* c, void** state)
    {
        auto* request = static_cast<RequestState*>(*state);
        *state = nullptr;
        if (request && request->call) {
            std::lock_guard lock(request->call->mutex);
            request->call->connection = nullptr;
        }
        delete request;
        // A kept-open connection may begin its next request from now on.
        {
            std::lock_guard lock(connections_mutex);
            const auto found = connections.find(c);
            if (found == connections.end()) return;
            found->second.started = Clock::now();
            found->second.arriving = true;
        }
        sweeper_learns_of_a_deadline();
    }

    void mark_arrived(MHD_Connection* c)
    {
        std::lock_guard lock(connections_mutex);
        if (auto found = connections.find(c); found != connections.end())
            found->second.arriving = false;
    }

    void on_connection(MHD_Connection* c, MHD_ConnectionNotificationCode code)
    {
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            const int fd = info ? info->connect_fd : -1;
            // A page makes call after call on one connection: each answer goes out
            // at once instead of waiting for the peer's acknowledgement.
            int yes = 1;
            if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            {
                std::lock_guard lock(connections_mutex);
                connections[c] = Tracked{fd, Clock::now(), true, false};
            }
            sweeper_learns_of_a_deadline();
        } else {
            std::lock_guard lock(connections_mutex);
            connections.erase(c);
        }
    }

    // --- the sweeper ---------------------------------------------------------------

    void sweeper_learns_of_a_deadline()
    {
        {
            std::lock_guard lock(sweep_mutex);
            ++deadlines_added;
        }
        sweep_wake.notify_all();
    }

    // Cuts the requests past their deadline and wakes the streams due a keep-alive
    // line; answers when the next of these falls due, none when no connection is
    // open. The sweeper sleeps until then: a connected page, which hears from the
    // program every second, costs no wake-ups of its own.
    std::optional<Clock::time_point> sweep()
    {
        const auto now = Clock::now();
        std::optional<Clock::time_point> next;
        const auto due_at = [&](Clock::time_point at) {
            if (!next || at < *next) next = at;
        };
        {
            // A request that has not fully arrived by its deadline loses its
            // connection; the loop sees the end of it and closes it.
            std::lock_guard lock(connections_mutex);
            for (auto& [_, t] : connections) {
                if (!t.arriving || t.cut || t.fd < 0) continue;
                const auto deadline = t.started + config.limits.request_deadline;
                if (now > deadline) {
                    shutdown(t.fd, SHUT_RDWR);
                    t.cut = true;
                } else {
                    due_at(deadline + 1ms);
                }
            }
        }
        std::vector<std::shared_ptr<StreamConnection>> live;
        {
            std::lock_guard lock(parked_mutex);
            for (auto& w : streams)
                if (auto s = w.lock()) live.push_back(std::move(s));
        }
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

    void run_sweeper()
    {
        pthread_setname_np(pthread_self(), "tamsel-bridge");
        std::unique_lock lock(sweep_mutex);
        std::optional<Clock::time_point> next;  // none: asleep until a connection comes
        uint64_t seen = deadlines_added;
        const auto woken = [&] { return sweep_stop || deadlines_added != seen; };
        while (!sweep_stop) {
            if (next)
                sweep_wake.wait_until(lock, *next, woken);
            else
                sweep_wake.wait(lock, woken);
            if (sweep_stop) break;
            // A deadline added while sweeping counts: the next wait sees it.
            seen = deadlines_added;
            lock.unlock();
            next = sweep();
            lock.lock();
        }
    }
};

namespace {

MHD_Result access_trampoline(void* cls, MHD_Connection* c, const char* url, const char* method,
                             const char*, const char* upload_data, size_t* upload_size,
                             void** state)
{
    return static_cast<SimPageServer::Impl*>(cls)->on_request(c, url, method, upload_data,
                                                              upload_size, state);
}

void completed_trampoline(void* cls, MHD_Connection* c, void** state, MHD_RequestTerminationCode)
{
    static_cast<SimPageServer::Impl*>(cls)->on_completed(c, state);
}

void connection_trampoline(void* cls, MHD_Connection* c, void**,
                           MHD_ConnectionNotificationCode code)
{
    static_cast<SimPageServer::Impl*>(cls)->on_connection(c, code);
}

// The listening socket on 127.0.0.1. Only SO_REUSEADDR: SO_REUSEPORT would let
// another local process bind the same port and receive calls carrying the token.
Result<int> listen_on_loopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(error_from_errno("socket", errno));
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, LOOPBACK, &addr.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, LISTEN_BACKLOG) != 0) {
        const int err = errno;
        close(fd);
        return fail("bind",
                    fmt::format("could not bind {}:{}: {}", LOOPBACK, port, std::strerror(err)));
    }
    return fd;
}

}  // namespace

SimPageServer::SimPageServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SimPageServer::~SimPageServer()
{
    stop();
}

Result<std::unique_ptr<SimPageServer>> SimPageServer::start(PageServerConfig config)
{
    if (config.token.empty() || !config.invoke || !config.events || !config.notifier)
        return fail("invalid", "the page server needs a token, a handler, events and a notifier");
    if (config.port < 0 || config.port > 65535)
        return fail("invalid", fmt::format("port {} is out of range", config.port));

    auto impl = std::make_unique<Impl>();
    impl->config = std::move(config);
    const int fd = TAMSEL_TRY(listen_on_loopback(impl->config.port));
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    impl->port = ntohs(bound.sin_port);
    impl->origin_text = fmt::format("http://{}:{}", LOOPBACK, impl->port);
    impl->host_ip = fmt::format("{}:{}", LOOPBACK, impl->port);
    impl->host_name = fmt::format("localhost:{}", impl->port);

    const PageServerLimits& limits = impl->config.limits;
    Impl* self = impl.get();
    impl->daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr,
        nullptr, access_trampoline, self, MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(limits.max_connections), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        limits.connection_memory, MHD_OPTION_CONNECTION_TIMEOUT, IDLE_TIMEOUT_S,
        MHD_OPTION_NOTIFY_COMPLETED, completed_trampoline, self, MHD_OPTION_NOTIFY_CONNECTION,
        connection_trampoline, self, MHD_OPTION_END);
    if (!impl->daemon) {
        close(fd);
        return fail("bind", "the page server could not start");
    }
    impl->sweeper = std::thread([self] { self->run_sweeper(); });
    return std::unique_ptr<SimPageServer>(new SimPageServer(std::move(impl)));
}

int SimPageServer::port() const
{
    return impl_->port;
}

std::string SimPageServer::origin() const
{
    return impl_->origin_text;
}

void SimPageServer::stop()
{
    if (!impl_ || impl_->stopped) return;
    impl_->stopped = true;
    Impl& s = *impl_;
    {
        std::lock_guard lock(s.sweep_mutex);
        s.sweep_stop = true;
    }
    s.sweep_wake.notify_all();
    if (s.sweeper.joinable()) s.sweeper.join();

    // The loop must not end with a connection parked: every stream ends (its
    // waker brings it back to write its end) and every waiting call is answered.
    std::vector<std::shared_ptr<PendingCall>> calls;
    {
        std::lock_guard lock(s.parked_mutex);
        s.stopping = true;
        for (auto& w : s.calls)
            if (auto call = w.lock()) calls.push_back(std::move(call));
    }
    s.config.events->close_all();
    for (auto& call : calls) {
        std::lock_guard lock(call->mutex);
        call->abandoned = true;
        if (call->suspended && call->connection) {
            call->suspended = false;
            MHD_resume_connection(call->connection);
        }
    }
    MHD_stop_daemon(s.daemon);
    s.daemon = nullptr;
}

}  // namespace tamsel::platform::sim
