#pragma once

// Serving embedded pages: the type of a file by its extension, and its bytes
// out of the Brotli table.

#include <string>
#include <string_view>

#include "base/embedded_asset.hpp"
#include "base/result.hpp"

namespace tamsel::platform::sim {

// "text/html; charset=utf-8", "text/javascript; charset=utf-8", ... by the path's
// extension; "application/octet-stream" for one not known.
std::string_view content_type_for(std::string_view path);

// The file's bytes. Fails when the stored bytes do not decompress to its size.
[[nodiscard]] Result<std::string> decompress_asset(const EmbeddedAsset& asset);

// Whether an Accept-Encoding header value accepts Brotli ("br", not with q=0).
bool accepts_brotli(std::string_view accept_encoding);

}  // namespace tamsel::platform::sim
