#include "sync/api_client.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tamsel::sync {

namespace {

std::string without_trailing_slashes(std::string text)
{
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// Decodes the UTF-8 sequence at `pos`; nothing when it is not well formed
// (overlong forms, surrogates and values past U+10FFFF included).
std::optional<char32_t> decode_at(std::string_view text, size_t& pos)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xe  ? 3
                    : (lead >> 3) == 0x1e ? 4
                                          : 0;
    if (length == 0 || pos + length > text.size()) return std::nullopt;
    char32_t cp = length == 1   ? lead
                  : length == 2 ? (lead & 0x1f)
                  : length == 3 ? (lead & 0x0f)
                                : (lead & 0x07);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xc0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(pos + i) & 0x3f);
    }
    static constexpr char32_t MIN_FOR_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < MIN_FOR_LENGTH[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return std::nullopt;
    pos += length;
    return cp;
}

bool is_unicode_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
           c == 0x205f || c == 0x3000;
}

// The text without Unicode white space at either end; nothing when it is not UTF-8.
std::optional<std::string> trim_utf8(std::string_view text)
{
    size_t begin = std::string_view::npos;
    size_t end = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = pos;
        auto cp = decode_at(text, pos);
        if (!cp) return std::nullopt;
        if (!is_unicode_space(*cp)) {
            if (begin == std::string_view::npos) begin = start;
            end = pos;
        }
    }
    if (begin == std::string_view::npos) return std::string();
    return std::string(text.substr(begin, end - begin));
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
