/*
 * Runs a libmicrohttpd daemon on a loopback socket and turns its callbacks into the page server.
 * on_address screens the raw address first. on_request admits a request on its first call, gathers
 * the body over later calls and routes it on the last; on_completed frees the request state and
 * restarts the connection's clock. Replies are HttpReply values, queued through the daemon or,
 * when a connection is cut, written raw to its socket. stop ends the sweeper, closes streams and
 * answers held calls before it stops the daemon.
 */
#include "platform/sim/sim_page_server.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/json_parse.hpp"
#include "base/record.hpp"
#include "base/text_case.hpp"
#include "base/try.hpp"
#include "base/unique_fd.hpp"
#include "platform/sim/sim_page_server_impl.hpp"
#include "platform/sim/sim_token.hpp"

namespace tamsel::record {

// Lets record::to_compact_text write a recorded notification as an object with title, body and
// sound, as the Notifications route does.
template <>
struct Record<platform::sim::RecordedNotification> {
    using S = platform::sim::RecordedNotification;
    static constexpr std::string_view name = "Notification";
    static constexpr auto fields = std::make_tuple(
        field("title", &S::title), field("body", &S::body), field("sound", &S::sound));
};

}  // namespace tamsel::record

namespace tamsel::platform::sim {

namespace {

// A connection silent this long between requests is closed by the loop itself.
constexpr unsigned IDLE_TIMEOUT_S = 30;
constexpr int LISTEN_BACKLOG = 128;

// Each framing rule goes out twice, as a frame-ancestors policy and in the older DENY/SAMEORIGIN
// form, so browsers that read only one of them still see it.
constexpr const char* FRAME_NONE = "frame-ancestors 'none'";
constexpr const char* FRAME_SELF = "frame-ancestors 'self'";
constexpr const char* FRAME_OPTIONS_NONE = "DENY";
constexpr const char* FRAME_OPTIONS_SELF = "SAMEORIGIN";

}  // namespace

void add_frame_headers(HttpReply& reply, bool own_origin)
{
    reply.headers.emplace_back(FRAME_POLICY, own_origin ? FRAME_SELF : FRAME_NONE);
    reply.headers.emplace_back(FRAME_OPTIONS, own_origin ? FRAME_OPTIONS_SELF : FRAME_OPTIONS_NONE);
}

void add_frame_headers(MHD_Response* response, bool own_origin)
{
    MHD_add_response_header(response, FRAME_POLICY, own_origin ? FRAME_SELF : FRAME_NONE);
    MHD_add_response_header(response, FRAME_OPTIONS,
                            own_origin ? FRAME_OPTIONS_SELF : FRAME_OPTIONS_NONE);
}

HttpReply text_reply(int status, std::string_view message)
{
    // A newline is appended: text_reply(403, "foreign host") sends "foreign host\n" as text/plain.
    return HttpReply{status, std::string(message) + "\n", "text/plain; charset=utf-8", {}};
}

HttpReply json_reply(int status, std::string json)
{
    return HttpReply{status, std::move(json), "application/json", {}};
}

namespace {

bool names_framing(const HttpReply& reply)
{
    // Only FRAME_POLICY is looked for; a reply that sets it is taken to have chosen its own
    // framing.
    return std::any_of(reply.headers.begin(), reply.headers.end(),
                       [](const auto& header) { return header.first == FRAME_POLICY; });
}

}  // namespace

MHD_Result queue_reply(MHD_Connection* c, const HttpReply& reply)
{
    // MUST_COPY gives the daemon its own copy of the body, so reply may go away once this returns;
    // destroying the response afterwards leaves the queued one to the daemon.
    MHD_Response* response = MHD_create_response_from_buffer(
        reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", reply.type.c_str());
    for (const auto& [k, v] : reply.headers)
        MHD_add_response_header(response, k.c_str(), v.c_str());
    // A reply that sets no framing of its own is sent as unframeable.
    if (!names_framing(reply)) add_frame_headers(response, false);
    const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

std::string raw_answer(const HttpReply& reply)
{
    // Built for answer_and_cut, which writes it straight to the socket outside the daemon;
    // Connection: close tells the client that the socket ends after it.
    HttpReply framed = reply;
    if (!names_framing(reply)) add_frame_headers(framed, false);
    std::string out = fmt::format(
        "HTTP/1.1 {} {}\r\nConnection: close\r\nContent-Type: {}\r\nContent-Length: {}\r\n",
        reply.status, MHD_get_reason_phrase_for(static_cast<unsigned>(reply.status)), reply.type,
        reply.body.size());
    for (const auto& [k, v] : framed.headers) out += k + ": " + v + "\r\n";
    return out + "\r\n" + reply.body;
}

const char* request_header(MHD_Connection* c, const char* name)
{
    return MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
}

const char* request_query(MHD_Connection* c, const char* name)
{
    return MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, name);
}

HttpReply SimPageServer::Impl::control_reply(MHD_Connection* c, std::string_view method,
                                             std::string_view path,
                                             const RequestState& request) const
{
    const ControlHandler* handler = config.control->find(method, path);
    if (!handler) return text_reply(404, "no such control route");
    ControlRequest control;
    control.method = std::string(method);
    control.path = std::string(path);
    // Query parameters go into a map, so for a repeated key the last value the daemon reports
    // wins, and keys without a value are left out.
    MHD_get_connection_values(
        c, MHD_GET_ARGUMENT_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
            if (key && value) (*static_cast<std::map<std::string, std::string>*>(cls))[key] = value;
            return MHD_YES;
        },
        &control.query);
    // An empty body leaves control.body untouched; a body that is not JSON gets 400 in the control
    // API's error shape, with an excerpt of the parse error.
    if (!request.body.empty()) {
        auto parsed = json::parse_json(request.body);
        if (!parsed)
            return json_reply(400, control_error(400, excerpt(parsed.error().text())).json);
        control.body = std::move(*parsed);
    }
    ControlReply reply = (*handler)(control);
    return json_reply(reply.status, std::move(reply.json));
}

MHD_Result SimPageServer::Impl::on_request(MHD_Connection* c, const char* url, const char* method,
                                           const char* version, const char* upload_data,
                                           size_t* upload_size, void** state)
{
    // The daemon calls this several times per request with the same *state: once with headers,
    // once per body piece, then with *upload_size at 0. on_address normally makes the state; this
    // covers a call that arrives without one.
    auto* request = static_cast<RequestState*>(*state);
    if (!request) {
        request = new RequestState;
        *state = request;
    }
    // on_address has already written a 414 and cut the socket; MHD_NO gives up on the connection.
    if (request->answered_by_hand) return MHD_NO;
    if (!request->admitted) {
        request->admitted = true;
        request->http_1_1 = version && std::string_view(version) == MHD_HTTP_VERSION_1_1;
        auto refusal = admit(c, url, method, *request);
        // Recorded even when the request is refused, so a connection that showed the token is
        // never one that make_room_locked cuts.
        if (request->token_shown) note_token_shown(c);
        if (refusal) return queue_reply(c, *refusal);
        return MHD_YES;
    }
    // Setting *upload_size to 0 tells the daemon that the piece was consumed.
    if (*upload_size != 0) {
        // Chunked bodies have no length up front: the limit holds as they arrive.
        if (request->body.size() + *upload_size > request->body_limit) {
            // With a limit of 1000 and 900 bytes held, a piece of 200 is refused: the 413 is
            // written raw and the connection cut.
            answer_and_cut(c, text_reply(413, "the body is too large"));
            return MHD_NO;
        }
        request->body.append(upload_data, *upload_size);
        *upload_size = 0;
        return MHD_YES;
    }
    // Clears arriving, so the connection no longer counts as still sending its request.
    mark_arrived(c);
    // A parked /invoke comes back here once resumed, and is answered from what finish_invoke finds
    // instead of being invoked again.
    if (request->call) return finish_invoke(c, *request);
    switch (request->route) {
    case Route::Invoke:
        return start_invoke(c, *request);
    case Route::Events:
        return start_stream(c, *request);
    case Route::Notifications:
        return queue_reply(
            c, json_reply(200, record::to_compact_text(config.notifier->notifications())));
    case Route::Control:
        return queue_reply(c, control_reply(c, method, url, *request));
    case Route::Page:
        return queue_reply(c, page_reply(c, url));
    }
    return MHD_NO;
}

void* SimPageServer::Impl::on_address(MHD_Connection* c, const char* address)
{
    auto* request = new RequestState;
    const std::string_view text(address);
    const auto query = text.find('?');
    // Parameters are counted as one plus each & after the first ?: "/x?a=1&b=2" counts 2 and "/x"
    // counts 0, and an empty piece such as a trailing & still counts.
    const size_t parameters =
        query == std::string_view::npos
            ? 0
            : 1 + static_cast<size_t>(std::count(text.begin() + query, text.end(), '&'));
    if (text.size() > config.limits.max_address || parameters > config.limits.max_parameters) {
        // The state is still returned; answered_by_hand makes on_request give up on its first
        // call.
        request->answered_by_hand = true;
        answer_and_cut(c, text_reply(414, "the address is too long"));
    }
    return request;
}

void SimPageServer::Impl::on_completed(MHD_Connection* c, void** state)
{
    auto* request = static_cast<RequestState*>(*state);
    *state = nullptr;
    // A finished call leaves the held set here, and during stop that is what abandon_calls waits
    // for.
    if (request && request->call) forget_call(request->call);
    delete request;
    // A kept-open connection may begin its next request from now on.
    {
        std::lock_guard lock(connections_mutex);
        const auto found = connections.find(c);
        if (found == connections.end()) return;
        // The next request's clock counts from the end of this one, not from when the connection
        // opened.
        found->second.started = clock().monotonic_now();
        found->second.arriving = true;
    }
    sweeper_learns_of_a_deadline();
}

namespace {

// Each trampoline turns a daemon callback, whose cls is the Impl pointer given at start, back into
// a member call; address_trampoline gets the address before the connection.
MHD_Result access_trampoline(void* cls, MHD_Connection* c, const char* url, const char* method,
                             const char* version, const char* upload_data, size_t* upload_size,
                             void** state)
{
    return static_cast<SimPageServer::Impl*>(cls)->on_request(c, url, method, version, upload_data,
                                                              upload_size, state);
}

void* address_trampoline(void* cls, const char* address, MHD_Connection* c)
{
    return static_cast<SimPageServer::Impl*>(cls)->on_address(c, address);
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
Result<UniqueFd> listen_on_loopback(int port)
{
    UniqueFd socket_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket_fd) return fail(error_from_errno("socket", errno));
    const int fd = socket_fd.get();
    int yes = 1;
    // SO_REUSEADDR lets the port be bound again while earlier connections on it linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 asks the kernel for any free port; start reads back the one it got.
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, PAGE_SERVER_LOOPBACK, &addr.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, LISTEN_BACKLOG) != 0) {
        const int err = errno;
        Error error =
            error_from_errno(fmt::format("could not bind {}:{}", PAGE_SERVER_LOOPBACK, port), err);
        // Whatever code error_from_errno chose, it becomes bind, the same code the daemon's own
        // start failure uses.
        error.code = "bind";
        return fail(std::move(error));
    }
    return socket_fd;
}

}  // namespace

SimPageServer::SimPageServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SimPageServer::~SimPageServer()
{
    stop();
}

Result<std::unique_ptr<SimPageServer>> SimPageServer::start(PageServerConfig config)
{
    // Refuses before any socket is opened when the token, invoke handler, events, notifier or
    // clock is missing; control is optional, and without it every control path is a 404.
    if (config.token.empty() || !config.invoke || !config.events || !config.notifier ||
        !config.clock)
        return fail("invalid",
                    "the page server needs a token, a handler, events, a notifier and a clock");
    if (config.port < 0 || config.port > 65535)
        return fail("invalid", fmt::format("port {} is out of range", config.port));

    auto impl = std::make_unique<Impl>();
    impl->config = std::move(config);
    // A fresh session value on each start, separate from the token, so the cookie never carries
    // the token.
    impl->session = TAMSEL_TRY(make_token());
    UniqueFd listening = TAMSEL_TRY(listen_on_loopback(impl->config.port));
    const int fd = listening.get();
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    // The port actually bound, which differs from config.port when that was 0; Host checks, the
    // origin and the cookie name all use it.
    impl->port = ntohs(bound.sin_port);
    impl->origin_text = fmt::format("http://{}:{}", PAGE_SERVER_LOOPBACK, impl->port);
    impl->host_ip = fmt::format("{}:{}", PAGE_SERVER_LOOPBACK, impl->port);
    impl->host_name = fmt::format("localhost:{}", impl->port);
    impl->session_cookie = fmt::format("{}{}", SESSION_COOKIE, impl->port);

    const PageServerLimits& limits = impl->config.limits;
    // max_connections of 0 means the cap is derived from the descriptor limit.
    impl->connection_cap = limits.max_connections != 0 ? limits.max_connections
                                                       : connection_cap_from_descriptor_limit();
    Impl* self = impl.get();
    // The daemon's limit leaves CONNECTIONS_CLOSING places above the cap for connections cut but
    // not yet closed, since make_room_locked counts only those not cut. ALLOW_SUSPEND_RESUME is
    // what lets finish_invoke park a connection.
    impl->daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr,
        nullptr, access_trampoline, self, MHD_OPTION_LISTEN_SOCKET, fd, MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(impl->connection_cap + CONNECTIONS_CLOSING),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.connection_memory, MHD_OPTION_CONNECTION_TIMEOUT,
        IDLE_TIMEOUT_S, MHD_OPTION_URI_LOG_CALLBACK, address_trampoline, self,
        MHD_OPTION_NOTIFY_COMPLETED, completed_trampoline, self, MHD_OPTION_NOTIFY_CONNECTION,
        connection_trampoline, self, MHD_OPTION_END);
    if (!impl->daemon) return fail("bind", "the page server could not start");
    // The daemon holds the socket from here on.
    listening.release();
    // The sweeper starts only once the daemon runs; the Impl it uses then belongs to the returned
    // server.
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
    s.stop_sweeper();
    // The loop must not end with a connection parked: every stream ends (its
    // waker brings it back to write its end) and every waiting call is answered.
    {
        std::lock_guard lock(s.parked_mutex);
        // From here, start_invoke answers new calls with 503, and forget_call wakes abandon_calls
        // once the held set is empty.
        s.stopping = true;
    }
    s.config.events->close_all();
    s.abandon_calls();
    // Runs only after streams are closed and held calls are answered, or after the wait for them
    // has run out.
    MHD_stop_daemon(s.daemon);
    s.daemon = nullptr;
}

size_t SimPageServer::calls_held() const
{
    // Counts calls whose requests are still open, answered or not; a call leaves only when
    // on_completed runs for its request.
    std::lock_guard lock(impl_->parked_mutex);
    return impl_->calls.size();
}

}  // namespace tamsel::platform::sim
