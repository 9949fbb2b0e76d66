#pragma once

// The HTTP transport of the account-server client, over libcurl: one request, one
// whole reply. TLS is verified; proxies come from the environment as curl reads
// them; the user agent is USER_AGENT. ApiClient is its only user.

#include <chrono>
#include <cstdint>
#include <memory>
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

enum class Method { Get, Post };

// What a caller asks for; the texts and the body are borrowed for the one call.
struct ApiRequest {
    const json::Value* body = nullptr;  // sent as compact JSON with sorted keys when set
    Method method = Method::Get;
    std::string_view path;                  // begins with "/"
    std::optional<std::string_view> token;  // the bearer token
    // Sent as Idempotency-Key: requests with the same key take effect once.
    std::optional<std::string_view> idempotency_key = std::nullopt;
};

struct HttpReply {
    uint16_t status = 0;
    std::string body;
    // The header lines of the final reply, names as sent.
    std::vector<std::pair<std::string, std::string>> headers;

    // The first header of that name (compared without regard to case).
    std::optional<std::string_view> header(std::string_view name) const;
};

// Connections, DNS answers and TLS sessions shared by every request sent through
// it, from any number of threads at once (it takes its own locks).
class ConnectionCache {
public:
    ConnectionCache();
    ~ConnectionCache();
    ConnectionCache(const ConnectionCache&) = delete;
    ConnectionCache& operator=(const ConnectionCache&) = delete;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// Sends one request to `url` and reads the whole reply, whatever its status. A
// failure to send or to read it, a timeout included, is an `offline` error "Can't
// reach Tamsel ({})." with the transport's text and no status. The token never
// appears in an error text or a log line.
[[nodiscard]] tl::expected<HttpReply, ApiError> send_http(const ConnectionCache& connections,
                                                          const std::string& url,
                                                          const ApiTimeouts& limits,
                                                          const ApiRequest& request);

}  // namespace tamsel::sync
