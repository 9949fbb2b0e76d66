#pragma once

// Reading the files compiled into the executable: the type of a file by its
// extension, and its bytes out of the Brotli table.

#include <string>
#include <string_view>

#include "base/embedded_asset.hpp"
#include "base/result.hpp"

namespace tamsel {

// "text/html; charset=utf-8", "text/javascript; charset=utf-8", ... by the path's
// extension; "application/octet-stream" for one not known.
std::string_view content_type_for(std::string_view path);

// The file's bytes. Fails when the stored bytes do not decompress to its size.
[[nodiscard]] Result<std::string> decompress_asset(const EmbeddedAsset& asset);

}  // namespace tamsel
