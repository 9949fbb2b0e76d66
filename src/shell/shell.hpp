#pragma once

// What the shell's handlers and commands reach: the one AppState, the shell's own
// ShellState, the desktop's ports and the helper threads. Built once by the
// executable; lives as long as the process (or the test).

#include <functional>

#include "platform/launch_at_login.hpp"
#include "platform/main_thread.hpp"
#include "platform/clock.hpp"
#include "platform/screens.hpp"
#include "platform/tray_icon.hpp"
#include "platform/windows.hpp"
#include "shell/helper_threads.hpp"
#include "shell/shell_state.hpp"
#include "state/app_state.hpp"

namespace tamsel::shell {

// The desktop the shell draws on. All must outlive the Shell.
struct ShellPorts {
    platform::Windows& windows;
    platform::TrayIcon& tray;
    platform::Screens& screens;
    platform::MainThread& main_thread;
    platform::Clock& clock;
    platform::LaunchAtLogin& launch_at_login;
};

// Ends the process with this exit status in an orderly way; returns at once.
using ExitProcess = std::function<void(int status)>;

struct Shell {
    Shell(state::AppState& app, ShellPorts ports, ExitProcess exit)
        : app(app), ports(ports), exit(std::move(exit)), helpers(ports.clock)
    {
    }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    state::AppState& app;
    ShellPorts ports;
    ExitProcess exit;
    ShellState state;
    // Last member: its destructor stops the helpers before the rest goes away.
    HelperThreads helpers;
};

}  // namespace tamsel::shell
