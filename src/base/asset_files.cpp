/*
 * Finds a file's content type from its path and unpacks a file's Brotli-compressed embedded bytes.
 * content_type_for reads only the text after the last dot of the path's final segment.
 * decompress_asset sizes its output to the asset's recorded size before decoding, and treats any
 * other outcome as damage.
 */
#include "base/asset_files.hpp"

#include <brotli/decode.h>

#include <utility>

namespace tamsel {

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
    // A dot before the last slash belongs to a directory, so "a.b/c" has no extension.
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    const std::string_view ext = path.substr(dot);
    // The match is exact and case-sensitive: ".HTML" gets application/octet-stream.
    for (const auto& [e, type] : TYPES)
        if (e == ext) return type;
    return "application/octet-stream";
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset)
{
    std::string out(asset.size, '\0');
    // The one-shot decoder reads this as the room it has and overwrites it with the bytes it
    // wrote; output larger than asset.size makes it fail.
    size_t out_size = out.size();
    const auto status = BrotliDecoderDecompress(
        asset.brotli.size(), reinterpret_cast<const uint8_t*>(asset.brotli.data()), &out_size,
        reinterpret_cast<uint8_t*>(out.data()));
    // Output shorter than the recorded size is refused too.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.size)
        return fail("asset", std::string(asset.path) + ": the embedded bytes are damaged");
    return out;
}

}  // namespace tamsel
