#pragma once

// The built pages (panel, onboarding, banner, marquee and their scripts and
// styles), compressed with Brotli and compiled in at build time from the page
// build's output directory. Sorted by path; no "/index.html".

#include <span>

#include "base/embedded_asset.hpp"

namespace tamsel::app {

std::span<const EmbeddedAsset> page_assets();

}  // namespace tamsel::app
