#include "sync/api_client.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/text_case.hpp"

namespace tamsel::sync {

namespace {

std::string without_trailing_slashes(std::string text)
{
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// The text without Unicode white space at either end; nothing when it is not UTF-8.
std::optional<std::string> trim_utf8(std::string_view text)
{
    if (!is_valid_utf8(text)) return std::nullopt;
    return std::string(trim_space(text));
}

}  // namespace

std::string api_base_url()
{
    // A value that is not UTF-8 counts as unset, as one that is blank does.
    const char* env = std::getenv("TAMSEL_API_URL");
    if (env != nullptr) {
        auto trimmed = trim_utf8(env);
        if (trimmed && !trimmed->empty()) return without_trailing_slashes(env);
    }
    return without_trailing_slashes(std::string(DEFAULT_API_BASE_URL));
}

std::optional<std::string> read_session_token(const std::filesystem::path& data_dir)
{
    std::ifstream in(data_dir / "session", std::ios::binary);
    if (!in) return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    auto token = trim_utf8(content);
    if (!token || token->empty()) return std::nullopt;
    return token;
}

Result<std::string> require_token(const std::optional<std::string>& token)
{
    if (!token) return fail("not_signed_in", "Sign in to do this.");
    return *token;
}

ApiError unexpected_reply(uint16_t status)
{
    std::string code = status == 401   ? "not_signed_in"
                       : status == 402 ? "insufficient_balance"
                       : status >= 500 ? "offline"
                                       : "invalid";
    return ApiError{std::move(code), fmt::format("Unexpected reply from Tamsel (HTTP {}).", status),
                    status};
}

}  // namespace tamsel::sync
