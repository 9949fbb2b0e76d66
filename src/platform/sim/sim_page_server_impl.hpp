#pragma once

// The inside of the simulated desktop's page server, shared by its parts: the
// admission of a request and the page session (sim_page_admission.cpp), page
// calls (sim_page_invoke.cpp), event streams (sim_page_streams.cpp), the sweeper
// that enforces deadlines and keep-alives (sim_page_sweeper.cpp), and the loop's
// callbacks with start and stop (sim_page_server.cpp). Not for other modules.

#include <microhttpd.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/clock.hpp"
#include "platform/sim/sim_page_server.hpp"

namespace tamsel::platform::sim {

inline constexpr const char* PAGE_SERVER_LOOPBACK = "127.0.0.1";
inline constexpr const char* DEFAULT_WINDOW = "panel";
// The session cookie's name is this and the port, so that pages of two servers
// in one browser keep their own sessions (cookies ignore ports).
inline constexpr const char* SESSION_COOKIE = "tamsel_session_";

enum class Route { Invoke, Events, Notifications, Control, Page };

// Connections cut to make room are closed by the loop a moment later; the loop
// takes this many more than the cap meanwhile, so making room never turns the
// newcomer away.
inline constexpr size_t CONNECTIONS_CLOSING = 64;
// The cap when none is given: what the descriptor limit leaves beside the
// program's other descriptors.
size_t connection_cap_from_descriptor_limit();

// An answer before it is queued on its connection.
struct HttpReply {
    int status = 200;
    std::string body;
    std::string type = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
};

// Cookies ignore ports: a page on another port of this host could frame ours
// with the session. Every answer says who may frame it: nobody, or only a page
// of this very origin (`own_origin`).
inline constexpr const char* FRAME_POLICY = "Content-Security-Policy";
inline constexpr const char* FRAME_OPTIONS = "X-Frame-Options";
void add_frame_headers(HttpReply& reply, bool own_origin);
void add_frame_headers(MHD_Response* response, bool own_origin);

HttpReply text_reply(int status, std::string_view message);
HttpReply json_reply(int status, std::string json);
// Queues `reply` on the connection; one that names no framing forbids it.
MHD_Result queue_reply(MHD_Connection* c, const HttpReply& reply);
// `reply` as the bytes of a whole answer that closes its connection.
std::string raw_answer(const HttpReply& reply);

const char* request_header(MHD_Connection* c, const char* name);
const char* request_query(MHD_Connection* c, const char* name);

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
    bool admitted = false;
    bool token_shown = false;
    // The request named HTTP/1.1.
    bool http_1_1 = false;
    // Answered on the socket itself and cut: the loop has only to close it.
    bool answered_by_hand = false;
    size_t body_limit = 0;
    std::string body;
    std::shared_ptr<PendingCall> call;
};

// An event stream's connection. The loop writes what the stream holds; with
// nothing to write it parks the connection until the stream's reader is woken
// (a push or a close) or the sweeper (a keep-alive line is due) brings it back.
// While it is parked the socket is the stream's: a small frame pushed then is
// written on the pushing thread, as the loop would write it, so that an event
// costs no turn of the loop.
struct StreamConnection final : StreamReader {
    std::shared_ptr<EventStream> stream;
    MHD_Connection* connection = nullptr;
    // The connection's socket, and whether the loop sends the body in chunks,
    // as it does to an HTTP/1.1 request: frames are written on the socket only
    // when it does.
    int fd = -1;
    bool chunked = false;
    Clock& clock;
    std::mutex mutex;
    bool suspended = false;       // Guarded by mutex.
    bool alive = true;            // Guarded by mutex. False once the response is gone.
    bool greeted = false;         // Guarded by mutex.
    bool ping_due = false;        // Guarded by mutex.
    bool broken = false;          // Guarded by mutex. Part of a chunk went out, not all.
    std::string pending;          // Guarded by mutex.
    size_t offset = 0;            // Guarded by mutex.
    Clock::TimePoint last_write;  // Guarded by mutex.

    explicit StreamConnection(Clock& clock) : clock(clock), last_write(clock.monotonic_now()) {}

    bool take_now(std::string_view frame) override;
    void wake() override
    {
        std::lock_guard lock(mutex);
        wake_locked();
    }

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

// The chunk header the loop writes before `size` bytes of a chunked body.
std::string chunk_head(size_t size);

struct SimPageServer::Impl {
    PageServerConfig config;
    int port = 0;
    std::string origin_text;
    std::string host_ip;    // "127.0.0.1:<port>"
    std::string host_name;  // "localhost:<port>"
    // The page session: a secret of this start that only the session cookie
    // carries. Never the token: the browser sends the cookie to every port of
    // this host, and what another port's server learns must not open this one.
    std::string session;
    std::string session_cookie;  // SESSION_COOKIE and the port.
    MHD_Daemon* daemon = nullptr;
    bool stopped = false;

    // Connections and when their current request began, for the deadline.
    struct Tracked {
        int fd = -1;
        Clock::TimePoint started;
        uint64_t arrival = 0;  // The order connections came in.
        bool arriving = true;
        bool cut = false;
        bool token_shown = false;
    };
    // The connections the server takes before it makes room.
    size_t connection_cap = 0;
    std::mutex connections_mutex;
    std::map<MHD_Connection*, Tracked> connections;  // Guarded by connections_mutex.
    // Those that have not shown the token, oldest first: the first to go.
    std::map<uint64_t, MHD_Connection*> tokenless;  // Guarded by connections_mutex.
    uint64_t arrivals = 0;                          // Guarded by connections_mutex.
    size_t connections_cut = 0;                     // Guarded by connections_mutex.

    // What stop() must bring back before the loop ends: the streams, and the calls
    // from their start until their request completes.
    std::mutex parked_mutex;
    bool stopping = false;                                 // Guarded by parked_mutex.
    std::vector<std::weak_ptr<StreamConnection>> streams;  // Guarded by parked_mutex.
    std::unordered_map<const PendingCall*, std::weak_ptr<PendingCall>>
        calls;  // Guarded by parked_mutex.
    // Notified when the last call ends while stopping.
    std::condition_variable calls_ended;

    std::thread sweeper;
    std::mutex sweep_mutex;
    std::condition_variable sweep_wake;
    bool sweep_stop = false;  // Guarded by sweep_mutex.
    // Counts new connections and requests: each may bring a deadline sooner than
    // the one the sweeper sleeps until.
    uint64_t deadlines_added = 0;  // Guarded by sweep_mutex.

    Clock& clock() const { return *config.clock; }

    // --- admission and session (sim_page_admission.cpp) --------------------------

    bool authorized(MHD_Connection* c) const;
    // The session cookie is this start's and the connection comes from a socket
    // of this program's own account: another account's process that learned the
    // cookie cannot present it.
    bool session_shown(MHD_Connection* c) const;
    // Checks a request whose headers have arrived, before any body is read;
    // answers the refusal, if any, and fills in the route and its body limit.
    std::optional<HttpReply> admit(MHD_Connection* c, std::string_view path,
                                   std::string_view method, RequestState& request) const;
    // A page address carrying the token: set the session cookie and send the
    // browser to the same address without it, so the token leaves the address bar.
    HttpReply session_redirect(MHD_Connection* c, std::string_view path) const;
    HttpReply page_reply(MHD_Connection* c, std::string_view path) const;

    // --- page calls (sim_page_invoke.cpp) -----------------------------------------

    MHD_Result start_invoke(MHD_Connection* c, RequestState& request);
    // Answers the call when its command is done; otherwise parks the connection
    // until the reply brings it back.
    static MHD_Result finish_invoke(MHD_Connection* c, RequestState& request);
    // The request of a call has ended: the server forgets the call.
    void forget_call(const std::shared_ptr<PendingCall>& call);
    // Every call still waiting is answered "stopping", and the loop is given up
    // to a second to send those answers.
    // Requires: `stopping` is set, so that no call starts after.
    void abandon_calls();

    // --- event streams (sim_page_streams.cpp) -------------------------------------

    MHD_Result start_stream(MHD_Connection* c, const RequestState& request);
    // Sends a keep-alive line on every parked stream silent since `now - every`;
    // answers when the next one falls due, none without a stream.
    std::optional<Clock::TimePoint> ping_quiet_streams(Clock::TimePoint now);

    // --- connections (sim_page_connections.cpp) -----------------------------------

    void on_connection(MHD_Connection* c, MHD_ConnectionNotificationCode code);
    void note_token_shown(MHD_Connection* c);
    void mark_arrived(MHD_Connection* c);
    // Ends the connection: the loop sees the end of it and closes it.
    // Requires: `connections_mutex` is held.
    void cut_locked(Tracked& t);
    // Writes `reply` on the connection's socket itself, then cuts it: for what
    // the loop can no longer answer. It takes an answer only before a body begins
    // to arrive, and it never gets to answer an address whose parameters do not
    // fit in the connection's memory.
    void answer_and_cut(MHD_Connection* c, const HttpReply& reply);
    // Cuts the oldest connections without the token until the live ones fit the
    // cap again; `newcomer` is spared.
    // Requires: `connections_mutex` is held.
    void make_room_locked(MHD_Connection* newcomer);

    // --- the sweeper (sim_page_sweeper.cpp) ---------------------------------------

    // Cuts requests past their deadline and pings quiet streams; answers when the
    // next of these falls due, none when no connection is open.
    std::optional<Clock::TimePoint> sweep();
    void run_sweeper();
    void sweeper_learns_of_a_deadline();
    void stop_sweeper();

    // --- the loop's callbacks (sim_page_server.cpp) -------------------------------

    // Sees the address of each request before the loop reads its parameters.
    void* on_address(MHD_Connection* c, const char* address);
    MHD_Result on_request(MHD_Connection* c, const char* url, const char* method,
                          const char* version, const char* upload_data, size_t* upload_size,
                          void** state);
    void on_completed(MHD_Connection* c, void** state);
    HttpReply control_reply(MHD_Connection* c, std::string_view method, std::string_view path,
                            const RequestState& request) const;
};

}  // namespace tamsel::platform::sim
