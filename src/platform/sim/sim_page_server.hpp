#pragma once

// The page bridge of the simulated desktop: pages and tests reach the program
// over HTTP on 127.0.0.1.
//
//   POST /invoke                 {"cmd", "args", "window"} -> {"ok": value} | {"err": text}
//   GET  /events?token&window    server-sent events of that window
//   GET  /control/notifications?token   the notifications posted so far
//
// Every request needs the token (a bearer header for /invoke, the query for the
// others); a request whose Origin header names another origin is refused, so a
// web page elsewhere in the same browser cannot drive the program.

#include <functional>
#include <memory>
#include <string>

#include "base/json_value.hpp"
#include "base/result.hpp"
#include "platform/sim/control_routes.hpp"
#include "platform/sim/recording_shell.hpp"
#include "platform/sim/sim_event_streams.hpp"

namespace tamsel::platform::sim {

// The answer to one page call: the reply value as JSON text, or the error text.
struct PageAnswer {
    bool ok = false;
    std::string text;
};

// Runs one page call to its answer. Called on the server's worker threads, several
// at once; it may block until the command is done.
using InvokeHandler = std::function<PageAnswer(const std::string& cmd, const json::Value& args,
                                               const std::string& window)>;

struct PageServerConfig {
    int port = 0;  // 0: any free port
    std::string token;
    InvokeHandler invoke;
    SimEventStreams* events = nullptr;
    RecordingNotifier* notifier = nullptr;
    // The `/control/*` routes besides the notifications; none: only those.
    const ControlRoutes* control = nullptr;
};

class SimPageServer {
public:
    // Binds 127.0.0.1 at the port and starts serving on threads of its own.
    // Requires: a token, a handler, events and notifier that outlive the server.
    [[nodiscard]] static Result<std::unique_ptr<SimPageServer>> start(PageServerConfig config);
    ~SimPageServer();
    SimPageServer(const SimPageServer&) = delete;
    SimPageServer& operator=(const SimPageServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>"; the only Origin a request may carry.
    std::string origin() const;

    // Stops accepting, ends the event streams and waits for the server threads.
    void stop();

    struct Impl;

private:
    explicit SimPageServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tamsel::platform::sim
