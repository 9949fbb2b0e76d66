#pragma once

// Files compiled into the executable: each a path ("/panel.html") and its bytes
// compressed with Brotli. A build step writes the tables, sorted by path.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

namespace tamsel {

struct EmbeddedAsset {
    std::string_view path;
    // The Brotli-compressed bytes.
    std::string_view brotli;
    // The size of the file before compression.
    size_t size = 0;
};

// The entry of `path` in a table sorted by path; null when there is none.
inline const EmbeddedAsset* find_embedded_asset(std::span<const EmbeddedAsset> table,
                                                std::string_view path)
{
    auto found =
        std::lower_bound(table.begin(), table.end(), path,
                         [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
    if (found == table.end() || found->path != path) return nullptr;
    return &*found;
}

}  // namespace tamsel
