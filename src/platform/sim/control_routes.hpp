#pragma once

// The control API of the simulated desktop: `/control/*` routes through which
// tests (and the desktop page) act as the user and the system would, and read
// back what the program shows. Each simulated part adds its own routes in a
// small file of its own (`add_<part>_routes(ControlRoutes&, ...)`), before the
// server starts; the page server checks the token, bounds and parses the body
// and hands the request to the route.
//
// Handlers run on the server's thread: they must answer quickly (a route that
// needs the main thread waits for one short task there, never longer).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json_value.hpp"

namespace tamsel::platform::sim {

struct ControlRequest {
    std::string method;  // "GET", "POST", ...
    std::string path;    // "/control/tray/click"
    // The JSON body; null when the request had none.
    json::Value body;
    std::map<std::string, std::string> query;
};

struct ControlReply {
    int status = 200;
    std::string json = "{}";
};

// {"error": message}, with the status.
ControlReply control_error(int status, std::string_view message);

using ControlHandler = std::function<ControlReply(const ControlRequest&)>;

class ControlRoutes {
public:
    // Requires: called before the server starts; one handler per method and path.
    void add(std::string method, std::string path, ControlHandler handler);

    // The handler of the method and path; null when there is none.
    const ControlHandler* find(std::string_view method, std::string_view path) const;
    // Whether any method has a route at the path (a wrong method then gets 405).
    bool knows_path(std::string_view path) const;

private:
    std::map<std::pair<std::string, std::string>, ControlHandler, std::less<>> routes_;
};

// Helpers for routes that read a JSON object body. Each answers none when the key
// is missing or of another kind.
const json::Value* body_member(const ControlRequest& request, std::string_view key);
std::optional<std::string> body_string(const ControlRequest& request, std::string_view key);
std::optional<double> body_number(const ControlRequest& request, std::string_view key);

}  // namespace tamsel::platform::sim
