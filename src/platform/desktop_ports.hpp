#pragma once

// Every port of one desktop, made by its executable (the simulated desktop's or
// the Linux desktop's) and handed to the Program in one bundle. Each must outlive
// the Program. The executables name each field as they fill it: two ports of
// one type (the front app and the activation are often one object) must not
// swap unseen.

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

namespace tamsel::platform {

struct DesktopPorts {
    // The desktop the shell draws on. The executable runs the main thread's loop;
    // the program only posts to it.
    Windows& windows;
    TrayIcon& tray;
    Screens& screens;
    MainThread& main_thread;
    LaunchAtLogin& launch_at_login;
    // Every clock of the program; the Program installs it as the process's clock.
    Clock& clock;
    // Events to the pages, and the system's notifications.
    EventSink& events;
    Notifier& notifier;
    // The privileged access to the hosts file, and the watch on its directory.
    HostsAccess& hosts;
    DirectoryWatcher& watcher;
    // What the nudges, shortcuts, links and permissions reach.
    FrontAppProbe& front;
    ScriptRunner& scripts;
    PresenceSignals& presence;
    SoundPlayer& sounds;
    AutomationGrants& grants;
    GlobalShortcuts& shortcuts;
    // tamsel:// links handed to the program.
    LinkEvents& links;
    AppActivation& activation;
    // The default browser: checkout pages, and sites to go back to.
    LinkOpener& browser;
    // Ends the main thread's loop with this exit status; any thread, returns at once.
    std::function<void(int status)> exit;
};

}  // namespace tamsel::platform
