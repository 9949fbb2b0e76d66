#pragma once

// The ports of a Linux desktop session that are not windows, as `tamsel`'s desktop module
// (desktop_module.cpp, their only user) makes them: notifications on the session bus, the
// autostart entry, the front app and raising windows through EWMH, the sound theme, presence, the
// session's grants, the X11 shortcuts, and the hosts file through its privileged path. Made on
// the GTK main thread after GTK is initialised (the shortcuts grab through GDK's display).

#include <filesystem>
#include <memory>

#include "base/result.hpp"
#include "platform/automation.hpp"
#include "platform/desktop_actions.hpp"
#include "platform/front_app.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/hosts_access.hpp"
#include "platform/launch_at_login.hpp"
#include "platform/linux/ewmh_windows.hpp"
#include "platform/notifier.hpp"
#include "platform/presence.hpp"
#include "platform/process_runner.hpp"

namespace tamsel {

struct LinuxSessionOptions {
    std::filesystem::path hosts_file = "/etc/hosts";
    // Ask at the administrator's prompt for every write instead of installing
    // the sudoers rule once. Ignored as root, which writes the file itself.
    bool no_rule = false;
};

struct LinuxSessionPorts {
    std::unique_ptr<platform::ProcessRunner> runner;
    std::unique_ptr<platform::HostsAccess> hosts;
    std::unique_ptr<platform::Notifier> notifier;
    std::unique_ptr<platform::LaunchAtLogin> launch_at_login;
    // The front app, and bringing an app's window forward.
    std::unique_ptr<platform::linux_desktop::EwmhDesktop> desktop;
    std::unique_ptr<platform::PresenceSignals> presence;
    std::unique_ptr<platform::SoundPlayer> sounds;
    std::unique_ptr<platform::AutomationGrants> grants;
    std::unique_ptr<platform::ScriptRunner> scripts;
    std::unique_ptr<platform::GlobalShortcuts> shortcuts;
};

// Fails only where the session lacks what the program cannot run without: an
// X11 display for the front app, or its own executable's path.
[[nodiscard]] Result<LinuxSessionPorts> make_linux_session_ports(
    const LinuxSessionOptions& options);

}  // namespace tamsel
