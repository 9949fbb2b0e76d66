#pragma once

// The program's own URI scheme for its embedded pages: `tamsel-app://pages/panel.html`
// is answered from the asset table with the file's type and the content policy,
// never from the network.
// Registered as secure (pages get the secure-context features) and CORS-enabled
// (module scripts load across it). Not the `tamsel://` link scheme.

#include <webkit2/webkit2.h>

#include <span>
#include <string>
#include <string_view>

#include "base/embedded_asset.hpp"

namespace tamsel::platform::gtk {

inline constexpr const char* PAGE_SCHEME = "tamsel-app";

// Every answer's content policy: a page loads only what its own origin serves,
// and no page of another origin may frame it.
inline constexpr const char* PAGE_CONTENT_POLICY =
    "default-src 'self'; object-src 'none'; base-uri 'self'; form-action 'self'; "
    "frame-ancestors 'self'";

// The address of an embedded page ("panel.html").
std::string page_url(std::string_view page);

// Requires: the main thread; `pages` outlives `context`.
void register_page_scheme(WebKitWebContext* context, std::span<const EmbeddedAsset> pages);

}  // namespace tamsel::platform::gtk
