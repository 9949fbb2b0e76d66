#pragma once

// The desktop page of the simulated desktop ("/"), compiled in at build time.

#include <span>

#include "base/embedded_asset.hpp"

namespace tamsel::platform::sim {

std::span<const EmbeddedAsset> desktop_assets();

}  // namespace tamsel::platform::sim
