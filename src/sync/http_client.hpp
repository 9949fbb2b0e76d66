#pragma once

// The one HTTP client of the process, over libcurl: created on first use, then
// used by every thread at once without a lock of ours (curl's share handle takes
// its own). TLS is verified; proxies come from the environment as curl reads them;
// the user agent is USER_AGENT. Callers build on send_request; api_call and the
// server-time check are its only users.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

#include "sync/api_error.hpp"

namespace tamsel::json {
class Value;
}

namespace tamsel::sync {

// Null-terminated: handed to curl as it is.
inline constexpr std::string_view USER_AGENT = "Tamsel-Desktop/0.2.0";

// Limits on every request. A request that does not complete within them fails like
// any other request that cannot be sent, so a hung connection never keeps its
// caller (a running sync above all) waiting for ever.
struct ApiTimeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds total{20'000};
};

ApiTimeouts api_timeouts();
// Changes the limits of every later request (tests shorten them).
void set_api_timeouts(ApiTimeouts timeouts);

enum class Method { Get, Post };

// What a caller asks for; the texts and the body are borrowed for the one call.
struct ApiRequest {
    const json::Value* body = nullptr;  // sent as compact JSON with sorted keys when set
    Method method = Method::Get;
    std::string_view path;                  // begins with "/"
    std::optional<std::string_view> token;  // the bearer token
};

struct HttpReply {
    uint16_t status = 0;
    std::string body;
    // The header lines of the final reply, names as sent.
    std::vector<std::pair<std::string, std::string>> headers;

    // The first header of that name (compared without regard to case).
    std::optional<std::string_view> header(std::string_view name) const;
};

// Sends one request to api_base_url() + path and reads the whole reply, whatever
// its status. A failure to send or to read it, a timeout included, is an `offline`
// error "Can't reach Tamsel ({})." with the transport's text and no status. The
// token never appears in an error text or a log line.
[[nodiscard]] tl::expected<HttpReply, ApiError> send_request(const ApiRequest& request);

}  // namespace tamsel::sync
