#pragma once

// Every port of one desktop, made by its executable (the simulated desktop's or
// the Linux desktop's) and handed to the Program in one bundle. Each must outlive
// the Program.

#include <functional>

#include "platform/automation.hpp"
#include "platform/clock.hpp"
#include "platform/desktop_actions.hpp"
#include "platform/directory_watcher.hpp"
#include "platform/events.hpp"
#include "platform/front_app.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/hosts_access.hpp"
#include "platform/launch_at_login.hpp"
#include "platform/link_opener.hpp"
#include "platform/main_thread.hpp"
#include "platform/notifier.hpp"
#include "platform/presence.hpp"
#include "platform/screens.hpp"
#include "platform/tray_icon.hpp"
#include "platform/windows.hpp"

namespace tamsel::app {

struct DesktopPorts {
    // The desktop the shell draws on. The executable runs the main thread's loop;
    // the program only posts to it.
    platform::Windows& windows;
    platform::TrayIcon& tray;
    platform::Screens& screens;
    platform::MainThread& main_thread;
    platform::LaunchAtLogin& launch_at_login;
    // Every clock of the program; the Program installs it as the process's clock.
    platform::Clock& clock;
    // Events to the pages, and the system's notifications.
    platform::EventSink& events;
    platform::Notifier& notifier;
    // The privileged access to the hosts file, and the watch on its directory.
    platform::HostsAccess& hosts;
    platform::DirectoryWatcher& watcher;
    // What the nudges, shortcuts, links and permissions reach.
    platform::FrontAppProbe& front;
    platform::ScriptRunner& scripts;
    platform::PresenceSignals& presence;
    platform::SoundPlayer& sounds;
    platform::AutomationGrants& grants;
    platform::GlobalShortcuts& shortcuts;
    // tamsel:// links handed to the program.
    platform::LinkEvents& links;
    platform::AppActivation& activation;
    // The default browser: checkout pages, and sites to go back to.
    platform::LinkOpener& browser;
    // Ends the main thread's loop with this exit status; any thread, returns at once.
    std::function<void(int status)> exit;
};

}  // namespace tamsel::app
