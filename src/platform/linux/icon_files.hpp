#pragma once

// The program's icons as installed with it, in the hicolor layout of an icon
// theme: found beside the executable (a package's or a build's own copy) or in
// the XDG data directories.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tamsel::platform::linux_desktop {

// The tray's icon for hosts that recolour it (a symbolic icon), by name and by
// its file under a theme directory.
inline constexpr const char* TRAY_ICON_NAME = "com.tamsel.desktop-symbolic";
inline constexpr std::string_view TRAY_ICON_FILE =
    "hicolor/scalable/apps/com.tamsel.desktop-symbolic.svg";
// The application's icon as notifications show it.
inline constexpr std::string_view APP_ICON_FILE = "hicolor/48x48/apps/com.tamsel.desktop.png";

// The first icon theme directory (a directory named "icons") that holds the
// file `relative`, searched in: the share directory beside the executable's
// (bin/../share), the build tree's packaging output, $XDG_DATA_HOME and
// $XDG_DATA_DIRS (or their defaults). None when no directory holds it.
std::optional<std::filesystem::path> find_icon_theme_dir(std::string_view relative);

}  // namespace tamsel::platform::linux_desktop
