/*
 * Works out the account server's base address from the environment and sends each request through
 * the client's cached connections. It also builds the shared errors for a missing session token
 * and for a reply that cannot be used.
 */
#include "sync/api_client.hpp"

#include <cstdlib>

#include "base/text_case.hpp"

namespace tamsel::sync {

namespace {

std::string without_trailing_slashes(std::string text)
{
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::string api_base_url_from(const std::optional<std::string>& env_value)
{
    // A value that is only spaces counts as unset, but a value that is used keeps its own spacing;
    // only trailing slashes are cut, so "x//" becomes "x".
    if (env_value && is_valid_utf8(*env_value) && !trim_space(*env_value).empty())
        return without_trailing_slashes(*env_value);
    return without_trailing_slashes(std::string(DEFAULT_API_BASE_URL));
}

std::string api_base_url()
{
    const char* env = std::getenv("TAMSEL_API_URL");
    // A null from getenv means the variable is unset.
    return api_base_url_from(env != nullptr ? std::optional<std::string>(env) : std::nullopt);
}

ApiClient::ApiClient(std::string base_url, ApiTimeouts timeouts)
    : base_url_(std::move(base_url)), timeouts_(timeouts)
{
}

tl::expected<HttpReply, ApiError> ApiClient::send(const ApiRequest& request) const
{
    // base_url_ has no trailing "/", so the request's path supplies the separator.
    return send_http(connections_, base_url_ + std::string(request.path), timeouts_, request);
}

Error not_signed_in_error()
{
    return Error{"not_signed_in", "Sign in to do this."};
}

Result<std::string> require_token(const std::optional<std::string>& token)
{
    if (!token) return tl::unexpected(not_signed_in_error());
    return *token;
}

ApiError unexpected_reply(uint16_t status)
{
    // For example, 401 gives "not_signed_in", 402 gives "insufficient_balance", 503 gives
    // "offline", and 404 or 302 give "invalid".
    std::string code = status == 401   ? "not_signed_in"
                       : status == 402 ? "insufficient_balance"
                       : status >= 500 ? "offline"
                                       : "invalid";
    return ApiError{std::move(code), fmt::format("Unexpected reply from Tamsel (HTTP {}).", status),
                    status};
}

}  // namespace tamsel::sync
