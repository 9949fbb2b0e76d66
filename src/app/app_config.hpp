#pragma once

// The application's configuration as the program depends on it, with the table
// of embedded pages and the permission table: built once at start-up.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/embedded_asset.hpp"

namespace tamsel::app {

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    // Pages during development builds only.
    std::string dev_url;
    std::string frontend_dist;
    std::vector<std::string> bundle_icons;
    std::string minimum_system_version;
    bool private_window_interfaces = false;
    // None: no policy header on the pages.
    std::optional<std::string> content_security_policy;
    // The URL schemes registered for links (`tamsel://open`).
    std::vector<std::string> deep_link_schemes;
};

struct PackageInfo {
    std::string name;
    std::string version;
    std::string description;
    std::string package_name;
};

struct ApplicationContext {
    AppConfig config;
    PackageInfo package;
    std::span<const EmbeddedAsset> assets;
    std::span<const std::string_view> permitted_windows;
    std::span<const std::string_view> allowed_commands;
};

// The context of this program. The values are fixed; nothing can fail.
ApplicationContext build_app_context();

}  // namespace tamsel::app
