/*
 * Fills the program's fixed ApplicationContext. The config gets the product identity, the bundle
 * icons and the link scheme, and the package gets its description. The spans over the page, window
 * and command tables come from page_assets, permitted_windows and allowed_command_keys.
 */
#include "app/app_config.hpp"

#include "app/page_assets.hpp"
#include "app/window_acl.hpp"

namespace tamsel::app {

ApplicationContext build_app_context()
{
    ApplicationContext context;
    AppConfig& c = context.config;
    c.product_name = "Tamsel";
    c.version = "0.2.0";
    c.identifier = "com.tamsel.desktop";
    c.dev_url = "http://localhost:1421/";
    c.frontend_dist = "../dist";
    c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                      "icons/icon.icns", "icons/icon.ico"};
    c.minimum_system_version = "10.13";
    c.private_window_interfaces = true;
    // content_security_policy stays unset, so the pages carry no policy header.
    c.deep_link_schemes = {"tamsel"};

    context.package = PackageInfo{"Tamsel", "0.2.0",
                                  "Tamsel Desktop - OS-level website blocker for focus and "
                                  "accountability",
                                  "tamsel-desktop"};
    context.assets = page_assets();
    context.permitted_windows = permitted_windows();
    context.allowed_commands = allowed_command_keys();
    return context;
}

}  // namespace tamsel::app
