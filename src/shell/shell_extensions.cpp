/*
 * Binds the shell's nudges, shortcuts, links, permissions and window commands to one Shell and one
 * set of desktop ports. Two inner adapters turn the Shell's window and screen ports into the
 * NudgeWindows and PanelControl interfaces; the constructor builds every context once, and the
 * contexts hold references to members of this object, so it must not move. later_steps hands setup
 * closures over this object, and command_rows hands the command table closures that route calls to
 * shell_commands_ or permissions_.
 */
#include "shell/shell_extensions.hpp"

#include <unistd.h>

#include "base/ignore.hpp"
#include "base/try.hpp"
#include "commands/command_args.hpp"
#include "shell/panel.hpp"
#include "shell/screen_under_mouse.hpp"
#include "shell/tray.hpp"
#include "sync/sync_pass.hpp"

namespace tamsel::shell {

namespace {

platform::Monitor to_monitor(const NudgeMonitor& m)
{
    // The same area as monitor_under_mouse below produces, with the middle field left empty;
    // screen_top_inset reads only the area and the scale.
    return platform::Monitor{{m.x, m.y, m.width, m.height}, {}, m.scale};
}

}  // namespace

// The nudge windows on the Shell's window and screen ports.
class ShellExtensions::Windows final : public NudgeWindows {
public:
    explicit Windows(Shell& shell) : shell_(shell) {}

    void emit_to_window(std::string_view label, std::string_view event,
                        std::string_view payload) override
    {
        shell::emit_to_window(shell_, label, event, payload);
    }
    bool window_exists(std::string_view label) override
    {
        return shell_.ports.windows.exists(label);
    }
    std::optional<NudgeMonitor> monitor_under_mouse() override
    {
        auto m = shell::monitor_under_mouse(shell_.ports.screens);
        if (!m) return std::nullopt;
        // Area and scale are copied field by field; to_monitor makes the reverse trip.
        return NudgeMonitor{m->area.x, m->area.y, m->area.width, m->area.height, m->scale};
    }
    double screen_top_inset(const NudgeMonitor& monitor) override
    {
        return shell::screen_top_inset(shell_.ports.screens.screens(), to_monitor(monitor));
    }
    void set_size(std::string_view label, double width, double height) override
    {
        // Window call failures are dropped here and in the setters below: the nudge window keeps
        // its former size or place.
        ignore(shell_.ports.windows.set_size(label, width, height));
    }
    void set_physical_position(std::string_view label, double x, double y) override
    {
        ignore(shell_.ports.windows.set_physical_position(label, platform::Point{x, y}));
    }
    void set_ignore_cursor_events(std::string_view label) override
    {
        ignore(shell_.ports.windows.set_ignore_cursor_events(label, true));
    }
    // The overlay windows are built not to take the focus when shown.
    void show_without_focus(std::string_view label) override
    {
        ignore(shell_.ports.windows.show(label));
    }
    void hide(std::string_view label) override { ignore(shell_.ports.windows.hide(label)); }
    void run_after(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        // No thread to spare: the window stays as it is, as when the hide fails.
        ignore(shell_.helpers.spawn([this, delay, task = std::move(task)] {
            // The task runs only when sleep_for answers true; a spawn that fails drops the task.
            if (shell_.helpers.sleep_for(delay)) task();
        }));
    }

private:
    Shell& shell_;
};

// The panel operations on the Shell.
class ShellExtensions::Panel final : public PanelControl {
public:
    explicit Panel(Shell& shell) : shell_(shell) {}

    bool panel_visible() override
    {
        // A missing panel and a failed visibility query both count as hidden.
        if (!shell_.ports.windows.exists(PANEL)) return false;
        auto visible = shell_.ports.windows.is_visible(PANEL);
        return visible && *visible;
    }
    void emit_to_window(std::string_view label, std::string_view event,
                        std::string_view payload) override
    {
        shell::emit_to_window(shell_, label, event, payload);
    }
    void place_panel() override { shell::place_panel(shell_, std::nullopt); }
    void navigate_panel(std::string_view route) override { shell::navigate_panel(shell_, route); }
    void hide_panel_window() override { shell::hide_panel_window(shell_); }
    void close_onboarding() override
    {
        // A window that is not there is skipped, so finishing onboarding a second time closes
        // nothing.
        if (shell_.ports.windows.exists("onboarding"))
            ignore(shell_.ports.windows.close("onboarding"));
    }
    void hide_panel_unless_focused() override { spawn_hide_panel_unless_focused(shell_); }

private:
    Shell& shell_;
};

// Members are built in declaration order: windows_ and panel_ come before display_ and the
// contexts that dereference them, and commands_ before the contexts that refer to it, so
// reordering the fields would hand out references to members not yet built. own_pid is this
// process's id, read once here.
ShellExtensions::ShellExtensions(Shell& shell, commands::CommandContext commands,
                                 const platform::DesktopPorts& ports, sync::SpawnTask spawn)
    : shell_(shell),
      commands_(commands),
      ports_(ports),
      spawn_(std::move(spawn)),
      windows_(std::make_unique<Windows>(shell)),
      panel_(std::make_unique<Panel>(shell)),
      display_(shell.state.nudge, *windows_),
      nudges_{.commands = commands_,
              .display = display_,
              .front = ports_.front,
              .scripts = ports_.scripts,
              .presence = ports_.presence,
              .sounds = ports_.sounds,
              .flash_tray = [&shell](unsigned seconds) { flash_tray(shell, seconds); },
              .own_pid = static_cast<int32_t>(getpid()),
              .monotonic_now = [&shell] { return shell.ports.clock.monotonic_now(); }},
      shortcuts_{.commands = commands_, .panel = *panel_},
      links_{.panel = *panel_,
             .sync_once = [this] { return sync::sync_once(commands::sync_context(commands_)); },
             .spawn = spawn_},
      permissions_{
          .hosts = ports_.hosts,
          .grants = ports_.grants,
          .scripts = ports_.scripts,
          .hold_panel =
              [&shell] { return std::shared_ptr<void>(std::make_shared<PanelHold>(shell)); }},
      shell_commands_{
          .commands = commands_,
          .panel = *panel_,
          .display = display_,
          .activation = ports_.activation,
          .open_url =
              [this](std::string_view url) { return ports_.browser.open_link(std::string(url)); },
          .exit = shell.exit,
          .now = [&shell] { return shell.ports.clock.monotonic_now(); },
          .detach =
              [&shell](std::function<void()> task) {
                  // A failed spawn drops the task, so the app or site is not brought forward;
                  // activate_app logs only failures of the activation itself.
                  ignore(shell.helpers.spawn(std::move(task)));
              }}
{
}

ShellExtensions::~ShellExtensions()
{
    // Stops the nudges thread before the contexts it reads go away.
    stop();
}

// No effect until start_nudges has run and succeeded.
void ShellExtensions::wake_nudges()
{
    // Set during setup, before the engine that calls this starts.
    if (thread_) thread_->wake();
}

void ShellExtensions::stop()
{
    if (thread_) thread_->stop();
}

LaterSteps ShellExtensions::later_steps()
{
    LaterSteps steps;
    // Every closure captures this, so the extensions must outlive setup's run of these steps and
    // the handlers they register.
    steps.register_shortcuts = [this] {
        register_shortcuts(ports_.shortcuts,
                           [this](const platform::Shortcut& shortcut, platform::KeyState state) {
                               on_shortcut(shortcuts_, shortcut, state);
                           });
    };
    steps.start_nudges = [this]() -> Result<void> {
        // thread_ is set only on success; a failed start leaves wake_nudges and stop without
        // effect.
        auto started = NudgesThread::start(nudges_, shell_.ports.clock);
        if (!started) return fail(started.error());
        thread_ = std::move(*started);
        return {};
    };
    steps.listen_for_links = [this] {
        // Each link payload goes to on_deep_link with the links context built in the constructor.
        ports_.links.listen([this](const std::string& payload) { on_deep_link(links_, payload); });
    };
    return steps;
}

std::vector<commands::AddedCommand> ShellExtensions::command_rows()
{
    // The table's own CommandContext is ignored: each row calls its function with shell_commands_,
    // whose commands field refers to the copy held by these extensions.
    auto inline_row = [this](std::string_view name, ShellCommandFn fn) {
        return commands::AddedCommand{
            name, [this, fn](commands::CommandContext&, const json::Value& args) {
                return fn(shell_commands_, args);
            }};
    };
    return {
        inline_row("show_panel", show_panel),
        inline_row("hide_panel", hide_panel),
        inline_row("finish_onboarding_window", finish_onboarding_window),
        commands::AddedCommand{
            "check_permissions",
            [this](commands::CommandContext&, const json::Value&) -> commands::Reply {
                return permissions_json(permission_status(permissions_));
            }},
        commands::AddedCommand{
            "request_permission",
            [this](commands::CommandContext&, const json::Value& args) -> commands::Reply {
                std::string which =
                    TAMSEL_TRY(commands::Args("request_permission", args).text("which"));
                // A missing "which", or a request that fails, replies with the error and no
                // status.
                Permissions after = TAMSEL_TRY(request_permission(permissions_, which));
                return permissions_json(after);
            }},
        inline_row("nudge_action", nudge_action),
        inline_row("quit_app", quit_app),
        inline_row("dev_trigger_nudge", dev_trigger_nudge),
    };
}

}  // namespace tamsel::shell
