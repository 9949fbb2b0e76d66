/*
 * Builds the Linux platform ports for one desktop session, choosing how hosts writes get privilege
 * and wiring each port to its Linux implementation. The process runner is made first because the
 * hosts access is built from it. Finding the program's own executable and opening the desktop can
 * fail. Either failure returns its error through TAMSEL_TRY before the ports are returned.
 */
#include "linux_session_ports.hpp"

#include "base/try.hpp"
#include "platform/gtk/x11_shortcuts.hpp"
#include "platform/linux/dbus_notifier.hpp"
#include "platform/linux/linux_hosts_access.hpp"
#include "platform/linux/linux_presence.hpp"
#include "platform/linux/linux_process_runner.hpp"
#include "platform/linux/session_grants.hpp"
#include "platform/linux/sound_theme.hpp"
#include "platform/linux/sudoers_rule.hpp"
#include "platform/linux/xdg_autostart.hpp"

namespace tamsel {

namespace {

platform::linux_desktop::HostsPrivilege hosts_privilege(bool no_rule)
{
    const auto privilege = platform::linux_desktop::default_hosts_privilege();
    // Root is kept whatever no_rule says. Otherwise no_rule turns the default into a prompt for
    // each write.
    if (privilege == platform::linux_desktop::HostsPrivilege::Root) return privilege;
    return no_rule ? platform::linux_desktop::HostsPrivilege::PromptEachWrite : privilege;
}

}  // namespace

Result<LinuxSessionPorts> make_linux_session_ports(const LinuxSessionOptions& options)
{
    namespace linux_desktop = platform::linux_desktop;
    LinuxSessionPorts ports;
    ports.runner = linux_desktop::make_linux_process_runner();
    linux_desktop::LinuxHostsPaths paths = linux_desktop::default_linux_hosts_paths();
    // Only the hosts file path comes from the options; the other paths keep their defaults.
    paths.hosts_file = options.hosts_file;
    ports.hosts = linux_desktop::make_linux_hosts_access(
        *ports.runner, paths, linux_desktop::sudoers_user_name(), hosts_privilege(options.no_rule));
    ports.notifier = linux_desktop::make_dbus_notifier();
    const auto program = TAMSEL_TRY(linux_desktop::own_executable());
    ports.launch_at_login =
        linux_desktop::make_xdg_autostart(linux_desktop::xdg_config_home(), program);
    ports.desktop = TAMSEL_TRY(linux_desktop::open_ewmh_desktop(""));
    ports.presence = linux_desktop::make_linux_presence();
    ports.sounds = linux_desktop::make_theme_sound_player();
    ports.grants = linux_desktop::make_session_grants();
    ports.scripts = linux_desktop::make_no_script_runner();
    ports.shortcuts = platform::gtk::make_x11_shortcuts();
    return ports;
}

}  // namespace tamsel
