#pragma once

// Serving embedded pages over HTTP: the files' types and bytes (base/asset_files)
// and whether a client takes them still compressed.

#include <string>
#include <string_view>

#include "base/asset_files.hpp"
#include "base/embedded_asset.hpp"
#include "base/result.hpp"

namespace tamsel::platform::sim {

using tamsel::content_type_for;
using tamsel::decompress_asset;

// Whether an Accept-Encoding header value accepts Brotli ("br", not with q=0).
bool accepts_brotli(std::string_view accept_encoding);

}  // namespace tamsel::platform::sim
