#pragma once

// The client of the account server: the base address, the limits of a request and
// the connection cache, fixed when start-up creates it and handed down to every
// caller; and api_call, which sends one request and turns the reply into the
// record the caller expects or an ApiError. Nothing is retried and nothing is
// logged here; callers decide. A call blocks its thread for the one request: run
// it on the task runtime, never while holding the state lock.

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/json_parse.hpp"
#include "base/record.hpp"
#include "base/result.hpp"
#include "sync/api_error.hpp"
#include "sync/api_records.hpp"
#include "sync/http_client.hpp"

namespace tamsel::sync {

inline constexpr std::string_view DEFAULT_API_BASE_URL = "https://api.tamsel.app";

// The base address from the value of TAMSEL_API_URL: the value as given when it is
// set and not blank, else the built-in base; every trailing "/" removed. A value
// that is not UTF-8 counts as unset.
std::string api_base_url_from(const std::optional<std::string>& env_value);

// api_base_url_from(TAMSEL_API_URL). Read once, by start-up.
std::string api_base_url();

// Thread-safe: any number of threads send through one client at once.
class ApiClient {
public:
    // `base_url` as api_base_url_from gives it (no trailing "/").
    explicit ApiClient(std::string base_url, ApiTimeouts timeouts = {});
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    const std::string& base_url() const { return base_url_; }
    const ApiTimeouts& timeouts() const { return timeouts_; }

    // Sends one request to base_url() + path and reads the whole reply; see send_http.
    [[nodiscard]] tl::expected<HttpReply, ApiError> send(const ApiRequest& request) const;

private:
    const std::string base_url_;
    const ApiTimeouts timeouts_;
    ConnectionCache connections_;
};

// `not_signed_in` "Sign in to do this.": no session token is stored. Built here
// only, for the account commands and every request that needs a session.
Error not_signed_in_error();

// The token, or not_signed_in_error().
[[nodiscard]] Result<std::string> require_token(const std::optional<std::string>& token);

// The error of a reply that holds neither a readable error nor usable data.
ApiError unexpected_reply(uint16_t status);

// Decides on a reply: the body must be one JSON object (an array, though the record
// layer reads records from arrays elsewhere, is no envelope); a readable envelope's
// error wins whatever the status; its data counts only with a 2xx status; anything
// else is unexpected_reply(status).
template <typename T>
ApiResult<T> decide_reply(uint16_t status, std::string_view body)
{
    auto value = json::parse_json(body);
    if (value && value->is_object()) {
        auto envelope = record::from_value<Envelope<T>>(*value);
        if (envelope) {
            if (envelope->error)
                return tl::unexpected(ApiError{std::move(envelope->error->code),
                                               std::move(envelope->error->message), status});
            if (envelope->data && status >= 200 && status <= 299) return std::move(*envelope->data);
        }
    }
    return tl::unexpected(unexpected_reply(status));
}

// One request, one reply, read as an Envelope of T.
template <typename T>
ApiResult<T> api_call(const ApiClient& client, const ApiRequest& request)
{
    auto reply = client.send(request);
    if (!reply) return tl::unexpected(std::move(reply).error());
    return decide_reply<T>(reply->status, reply->body);
}

}  // namespace tamsel::sync
