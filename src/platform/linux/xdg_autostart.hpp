#pragma once

#include <filesystem>
#include <memory>

#include "platform/launch_at_login.hpp"

namespace tamsel::platform::linux_desktop {

inline constexpr const char* AUTOSTART_FILE_NAME = "com.tamsel.desktop.desktop";

// Launch at login as an XDG autostart entry: <config home>/autostart/
// com.tamsel.desktop.desktop, starting `program` (an absolute path) with
// "--minimized". It is enabled when that file exists and is not marked
// Hidden=true; disabling removes it.
class XdgAutostart : public LaunchAtLogin {
public:
    [[nodiscard]] virtual Result<void> disable() = 0;
};

// $XDG_CONFIG_HOME when it holds an absolute path, else ~/.config.
std::filesystem::path xdg_config_home();

// This process's own executable, from /proc/self/exe.
[[nodiscard]] Result<std::filesystem::path> own_executable();

std::unique_ptr<XdgAutostart> make_xdg_autostart(std::filesystem::path config_home,
                                                 std::filesystem::path program);

// The Exec value that starts `program` with "--minimized", quoted as the desktop
// entry format asks (and then escaped as one of its strings).
std::string autostart_exec_line(const std::filesystem::path& program);

}  // namespace tamsel::platform::linux_desktop
