#pragma once

// The shell's nudges, shortcuts, links, permission commands and window commands
// on one Shell: setup's later steps and the shell's rows of the command table.
// Built by the executable after the Shell; lives as long as it.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "commands/command.hpp"
#include "commands/command_table.hpp"
#include "platform/desktop_ports.hpp"
#include "shell/links.hpp"
#include "shell/nudge_display.hpp"
#include "shell/nudges.hpp"
#include "shell/nudges_thread.hpp"
#include "shell/panel_control.hpp"
#include "shell/permissions.hpp"
#include "shell/setup.hpp"
#include "shell/shell.hpp"
#include "shell/shell_commands.hpp"
#include "shell/shortcuts.hpp"
#include "sync/task_runtime.hpp"

namespace tamsel::shell {

class ShellExtensions {
public:
    // `commands` is what the shell's state changes emit through and what a link's
    // sync reaches; `spawn` starts that sync on the runtime. Of `ports`, the
    // extensions reach the front app, scripts, presence, sounds, grants,
    // shortcuts, links, activation, hosts access and browser.
    // Requires: `ports` and every port in it outlive the extensions.
    ShellExtensions(Shell& shell, commands::CommandContext commands,
                    const platform::DesktopPorts& ports, sync::SpawnTask spawn);
    ~ShellExtensions();
    ShellExtensions(const ShellExtensions&) = delete;
    ShellExtensions& operator=(const ShellExtensions&) = delete;

    // Setup's later steps: the shortcuts, the nudges thread and the links.
    LaterSteps later_steps();
    // show_panel ... dev_trigger_nudge, check_permissions and request_permission.
    std::vector<commands::AddedCommand> command_rows();

    // After a committed change: the nudges look at once whether a session started.
    void wake_nudges();

    // Stops the nudges thread. Requires: not called on it.
    void stop();

private:
    class Windows;
    class Panel;

    Shell& shell_;
    commands::CommandContext commands_;
    const platform::DesktopPorts& ports_;
    sync::SpawnTask spawn_;
    std::unique_ptr<Windows> windows_;
    std::unique_ptr<Panel> panel_;
    NudgeDisplay display_;
    NudgesContext nudges_;
    ShortcutContext shortcuts_;
    LinkContext links_;
    PermissionsContext permissions_;
    ShellCommandContext shell_commands_;
    std::unique_ptr<NudgesThread> thread_;
};

}  // namespace tamsel::shell
