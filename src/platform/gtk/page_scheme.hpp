#pragma once

// The program's own URI scheme for its embedded pages: `tamsel-app://pages/panel.html`
// is answered from the asset table with the file's type, never from the network.
// Registered as secure (pages get the secure-context features) and CORS-enabled
// (module scripts load across it). Not the `tamsel://` link scheme.

#include <webkit2/webkit2.h>

#include <span>
#include <string>
#include <string_view>

#include "base/embedded_asset.hpp"

namespace tamsel::platform::gtk {

inline constexpr const char* PAGE_SCHEME = "tamsel-app";

// The address of an embedded page ("panel.html").
std::string page_url(std::string_view page);

// Requires: the main thread; `pages` outlives `context`.
void register_page_scheme(WebKitWebContext* context, std::span<const EmbeddedAsset> pages);

}  // namespace tamsel::platform::gtk
