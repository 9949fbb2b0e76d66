#include "platform/sim/page_files.hpp"

#include <brotli/decode.h>

#include <utility>

#include "base/text_case.hpp"

namespace tamsel::platform::sim {

std::string_view content_type_for(std::string_view path)
{
    static constexpr std::pair<std::string_view, std::string_view> TYPES[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},
    };
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    const std::string_view ext = path.substr(dot);
    for (const auto& [e, type] : TYPES)
        if (e == ext) return type;
    return "application/octet-stream";
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset)
{
    std::string out(asset.size, '\0');
    size_t out_size = out.size();
    const auto status = BrotliDecoderDecompress(
        asset.brotli.size(), reinterpret_cast<const uint8_t*>(asset.brotli.data()), &out_size,
        reinterpret_cast<uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.size)
        return fail("asset", std::string(asset.path) + ": the embedded bytes are damaged");
    return out;
}

bool accepts_brotli(std::string_view accept_encoding)
{
    size_t start = 0;
    while (start <= accept_encoding.size()) {
        size_t end = accept_encoding.find(',', start);
        if (end == std::string_view::npos) end = accept_encoding.size();
        std::string_view item = trim_ascii_space(accept_encoding.substr(start, end - start));
        std::string_view name = trim_ascii_space(item.substr(0, item.find(';')));
        if (name == "br" || name == "*") {
            const auto q = item.find("q=");
            if (q == std::string_view::npos) return true;
            std::string_view value = trim_ascii_space(item.substr(q + 2));
            // q=0, q=0.0, q=0.000 refuse it; anything else accepts.
            if (value.find_first_not_of("0.") != std::string_view::npos) return true;
            if (name == "br") return false;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace tamsel::platform::sim
