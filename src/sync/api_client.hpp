#pragma once

// The client of the account server: the base address, the session token, and
// api_call, which sends one request and turns the reply into the record the caller
// expects or an ApiError. Nothing is retried and nothing is logged here; callers
// decide. api_call blocks its thread for the one request: run it on the task
// runtime, never while holding the state lock.

#include <fmt/format.h>

#include <filesystem>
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

// TAMSEL_API_URL when set and not blank (used as given), else the built-in base;
// every trailing "/" removed. Reads the environment on every call.
std::string api_base_url();

// The token of the `session` file in the data directory, trimmed of white space at
// both ends; none when the file is missing, unreadable, not UTF-8, or holds only
// white space. Never logged.
std::optional<std::string> read_session_token(const std::filesystem::path& data_dir);

// The token, or the error `not_signed_in` "Sign in to do this.".
[[nodiscard]] Result<std::string> require_token(const std::optional<std::string>& token);

// The error of a reply that holds neither a readable error nor usable data.
ApiError unexpected_reply(uint16_t status);

// Decides on a reply: a readable envelope's error wins whatever the status; its
// data counts only with a 2xx status; anything else is unexpected_reply(status).
template <typename T>
ApiResult<T> decide_reply(uint16_t status, std::string_view body)
{
    auto value = json::parse_json(body);
    if (value) {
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
ApiResult<T> api_call(const ApiRequest& request)
{
    auto reply = send_request(request);
    if (!reply) return tl::unexpected(std::move(reply).error());
    return decide_reply<T>(reply->status, reply->body);
}

}  // namespace tamsel::sync
