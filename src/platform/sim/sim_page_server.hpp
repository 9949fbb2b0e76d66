#pragma once

// The page bridge of the simulated desktop, with the control API on the same
// port: pages and tests reach the program over HTTP on 127.0.0.1.
//
//   GET  /                       the desktop page (menu bar, windows, toasts)
//   GET  /panel.html, /assets/…  the embedded pages; a path not found is tried
//                                again with ".html"; "?token=" sets the session
//                                cookie and redirects to the address's path
//                                without it, on this server
//   POST /invoke                 {"cmd", "args", "window"} -> {"ok": value} | {"err": text}
//   GET  /events?window          server-sent events of that window
//   GET  /control/notifications  the notifications posted so far
//   *    /control/…              the routes of ControlRoutes
//
// /invoke, /events and /control/* need the token (the bearer header or the
// `token` query) or the session cookie. The cookie is not the token: a browser
// sends it to every port of this host, so it holds a secret of this start that
// opens this server only to a connection of the program's own account. Every request must name this server in
// its Host header (a page on another site cannot reach it through a rebound
// name), and one that carries an Origin must carry this one.
//
// One event loop serves every connection, so streams never hold up calls: a call
// waits for its command without holding the loop, and a stream waits for events
// the same way. Each part of a request is bounded before it is accepted: request
// line and headers by the connection's memory, the address by its length and its
// number of parameters (414), bodies by the route's limit in every transfer
// encoding (413), the number of streams and connections, and the time a whole
// request may take to arrive. The token is checked before any body is read;
// a connection that has not shown it gets a shorter deadline, and is the first
// to go when the connections reach their cap.

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "base/embedded_asset.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "platform/clock.hpp"
#include "platform/page_call.hpp"
#include "platform/sim/control_routes.hpp"
#include "platform/sim/recording_shell.hpp"
#include "platform/sim/sim_event_streams.hpp"

namespace tamsel::platform::sim {

// The bounds of the bridge; the defaults are the program's.
struct PageServerLimits {
    // 0: as many as the descriptor limit leaves room for. At the cap, the oldest
    // connections that have not shown the token are dropped to make room.
    size_t max_connections = 0;
    size_t max_streams = 32;
    // The request line and headers share this much memory per connection.
    size_t connection_memory = 32 * 1024;
    // An address longer, or with more parameters, is answered 414.
    size_t max_address = 8 * 1024;
    size_t max_parameters = 64;
    size_t max_invoke_body = 1 << 20;
    size_t max_control_body = 64 * 1024;
    // From the first byte of a request to its last, on a connection that has
    // shown the token.
    std::chrono::milliseconds request_deadline{10000};
    // A connection that has not shown the token has this long for the request
    // line and headers of each request: idle sockets cannot hold places for long.
    std::chrono::milliseconds header_deadline{3000};
    // A comment line this often lets a stream notice a reader that went away.
    std::chrono::milliseconds keep_alive_every{10000};
};

struct PageServerConfig {
    int port = 0;  // 0: any free port
    std::string token;
    // Takes each page call on the server's loop: it must not wait for the command.
    PageHandler invoke;
    SimEventStreams* events = nullptr;
    RecordingNotifier* notifier = nullptr;
    // What paces the deadlines and the keep-alive lines.
    Clock* clock = nullptr;
    // The `/control/*` routes besides the notifications; none: only those.
    const ControlRoutes* control = nullptr;
    // The embedded pages, and the desktop page at "/"; tables sorted by path.
    std::span<const EmbeddedAsset> pages;
    std::span<const EmbeddedAsset> desktop;
    PageServerLimits limits;
};

class SimPageServer {
public:
    // Binds 127.0.0.1 at the port and starts serving on threads of its own.
    // Requires: a token, a handler, events, a notifier and a clock that outlive the server.
    [[nodiscard]] static Result<std::unique_ptr<SimPageServer>> start(PageServerConfig config);
    ~SimPageServer();
    SimPageServer(const SimPageServer&) = delete;
    SimPageServer& operator=(const SimPageServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>"; the only Origin a request may carry.
    std::string origin() const;

    // Ends the event streams, answers the calls still waiting, and stops.
    void stop();

    // The page calls the server holds: those whose request has not yet ended.
    size_t calls_held() const;

    struct Impl;

private:
    explicit SimPageServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tamsel::platform::sim
