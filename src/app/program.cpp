#include "app/program.hpp"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "app/app_config.hpp"
#include "app/framework_commands.hpp"
#include "base/try.hpp"
#include "shell/panel.hpp"
#include "shell/setup.hpp"
#include "shell/shell.hpp"
#include "shell/shell_extensions.hpp"
#include "shell/threads.hpp"
#include "shell/tray.hpp"
#include "state/corrected_clock.hpp"
#include "sync/api_client.hpp"
#include "sync/task_runtime.hpp"

namespace tamsel::app {

namespace {

// Commands serialise on the state lock; a few threads keep a slow account-server
// request from holding up the rest.
constexpr size_t RUNTIME_THREADS = 4;

}  // namespace

// Built in this order and destroyed in the reverse: what a part refers to is
// built before it and outlives it.
struct Program::Parts {
    Parts(DesktopPorts ports, StartupConfig config, std::unique_ptr<state::AppState> loaded)
        : ports(std::move(ports)),
          config(std::move(config)),
          state(std::move(loaded)),
          api(this->config.api_base),
          commands{*state, this->ports.events, this->ports.notifier, api, &this->ports.browser},
          shell(*state,
                shell::ShellPorts{.windows = this->ports.windows,
                                  .tray = this->ports.tray,
                                  .screens = this->ports.screens,
                                  .main_thread = this->ports.main_thread,
                                  .clock = this->ports.clock,
                                  .launch_at_login = this->ports.launch_at_login},
                this->ports.exit),
          tray_title(shell),
          extensions(shell, commands, this->ports, spawn()),
          shell_commands(extensions.command_rows()),
          dispatcher(commands, spawn(), commands::command_table(), shell_commands,
                     [&windows = this->ports.windows](
                         std::string_view name, const json::Value& args, std::string_view window) {
                         return run_window_command(windows, name, args, window);
                     }),
          threads_context{.commands = commands,
                          .hosts = this->ports.hosts,
                          .watcher = this->ports.watcher,
                          .clock = this->ports.clock,
                          .tray = tray_title,
                          .spawn = spawn(),
                          .hosts_path = this->config.hosts_path,
                          .after_change = [this] { extensions.wake_nudges(); }}
    {
    }

    sync::SpawnTask spawn()
    {
        return [this](std::function<void()> task) { runtime.spawn(std::move(task)); };
    }

    DesktopPorts ports;
    StartupConfig config;
    std::unique_ptr<state::AppState> state;
    sync::ApiClient api;
    commands::CommandContext commands;
    shell::Shell shell;
    shell::ShellTrayTitle tray_title;
    shell::ShellExtensions extensions;
    std::vector<commands::AddedCommand> shell_commands;
    Dispatcher dispatcher;
    shell::ThreadContext threads_context;
    shell::RunningThreads threads;
    std::optional<shell::PanelHold> panel_kept_open;
    // Last, so that it is destroyed first: the commands it still runs finish
    // while everything they reach is there. Nothing starts a task on it before
    // the Program is built.
    sync::TaskRuntime runtime{RUNTIME_THREADS};

    mutable std::mutex setup_mutex;
    std::optional<Error> setup_failed;  // Guarded by setup_mutex.
    bool stopped = false;
};

Result<std::unique_ptr<state::AppState>> Program::load_state(platform::Clock& clock,
                                                             const StartupConfig& config)
{
    if (config.hosts_path.empty()) return fail("invalid", "the program needs a hosts file");
    // Loading stamps repairs with the time: the clock comes first.
    state::install_clock(&clock);
    // The zone database is read on first use, a directory of files that takes
    // milliseconds, and the engine's first tick needs it before it hands the
    // hosts file its plan: it is read while the state loads. A failure here is
    // met again, and told, where the zone is used.
    std::jthread zone_read([] {
        try {
            state::local_zone();
        } catch (const std::exception&) {
        }
    });
    return shell::load_app_state(config);
}

Result<std::unique_ptr<Program>> Program::create(DesktopPorts ports, StartupConfig config)
{
    auto loaded = TAMSEL_TRY(load_state(ports.clock, config));
    return create(std::move(ports), std::move(config), std::move(loaded));
}

Result<std::unique_ptr<Program>> Program::create(DesktopPorts ports, StartupConfig config,
                                                 std::unique_ptr<state::AppState> loaded)
{
    if (config.hosts_path.empty()) return fail("invalid", "the program needs a hosts file");
    auto parts = std::make_unique<Parts>(std::move(ports), std::move(config), std::move(loaded));
    if (auto complete = parts->dispatcher.complete(); !complete) return fail(complete.error());
    return std::unique_ptr<Program>(new Program(std::move(parts)));
}

Program::Program(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

Program::~Program()
{
    stop();
}

void Program::start()
{
    Parts& p = *parts_;
    p.ports.main_thread.post([&p] {
        auto done = shell::setup(p.shell, p.threads, p.threads_context, p.extensions.later_steps());
        if (done) return;
        {
            std::lock_guard lock(p.setup_mutex);
            p.setup_failed = done.error();
        }
        p.ports.exit(1);
    });
}

std::optional<Error> Program::setup_error() const
{
    std::lock_guard lock(parts_->setup_mutex);
    return parts_->setup_failed;
}

PageHandler Program::page_handler() const
{
    return [&dispatcher = parts_->dispatcher](PageCall call, PageAnswerFn answer) {
        answer_page_call(dispatcher, std::move(call), std::move(answer));
    };
}

std::span<const EmbeddedAsset> Program::pages()
{
    return build_app_context().assets;
}

void Program::show_panel()
{
    shell::place_panel(parts_->shell, std::nullopt);
}

void Program::keep_panel_open()
{
    if (!parts_->panel_kept_open) parts_->panel_kept_open.emplace(parts_->shell);
}

void Program::let_panel_hide()
{
    parts_->panel_kept_open.reset();
}

bool Program::tray_flashing() const
{
    return parts_->shell.state.flash_until.lock()->has_value();
}

state::AppState& Program::state()
{
    return *parts_->state;
}

Result<int> Program::run(platform::MainLoop& loop)
{
    const int status = loop.run();
    if (auto failed = setup_error()) return fail(*failed);
    stop();
    // Everything that must outlast the process is in place now: the sections are
    // in the hosts file and every answered command is saved. What is left are
    // threads the program does not own (the toolkit's and the session bus's
    // workers, a signal wait, a command still running on the runtime) that may
    // still reach the ports on the executable's stack; unwinding would destroy
    // them underneath. So the process ends here, without destructors, once what
    // it printed is out.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

void Program::stop()
{
    if (parts_->stopped) return;
    parts_->stopped = true;
    parts_->threads.stop();
    parts_->extensions.stop();
}

}  // namespace tamsel::app
