// tamsel-sim: the whole program on the simulated desktop. Pages and tests reach
// it over HTTP on 127.0.0.1; the first line on standard output gives the address
// and the token.

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/app_config.hpp"
#include "app/dispatcher.hpp"
#include "app/framework_commands.hpp"
#include "app/program_context.hpp"
#include "app/window_acl.hpp"
#include "base/log.hpp"
#include "base/try.hpp"
#include "commands/command_table.hpp"
#include "platform/linux/inotify_watcher.hpp"
#include "platform/linux/linux_clock.hpp"
#include "platform/sim/desktop_assets.hpp"
#include "platform/sim/recording_shell.hpp"
#include "platform/sim/sim_activity.hpp"
#include "platform/sim/sim_clock.hpp"
#include "platform/sim/sim_clock_route.hpp"
#include "platform/sim/sim_desktop.hpp"
#include "platform/sim/sim_event_streams.hpp"
#include "platform/sim/sim_hosts_access.hpp"
#include "platform/sim/sim_link_opener.hpp"
#include "platform/sim/sim_page_server.hpp"
#include "platform/sim/sim_token.hpp"
#include "shell/setup.hpp"
#include "shell/shell.hpp"
#include "shell/shell_extensions.hpp"
#include "shell/startup.hpp"
#include "shell/threads.hpp"
#include "shell/tray.hpp"
#include "sync/api_client.hpp"
#include "sync/sync_pass.hpp"
#include "sync/task_runtime.hpp"

namespace {

using namespace tamsel;

struct Options {
    int port = 0;
    std::optional<std::filesystem::path> hosts;
    bool no_rule = false;
};

// Commands serialise on the state lock; a few threads keep a slow account-server
// request from holding up the rest.
constexpr size_t RUNTIME_THREADS = 4;

constexpr const char* USAGE = "usage: tamsel-sim [--port N] [--hosts PATH] [--no-rule]";

Result<Options> parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--no-rule") {
            options.no_rule = true;
        } else if (arg == "--port" && i + 1 < argc) {
            std::string_view text = argv[++i];
            int port = -1;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
            if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
                return fail("usage",
                            fmt::format("--port needs a number from 0 to 65535, not {}", text));
            options.port = port;
        } else if (arg == "--hosts" && i + 1 < argc) {
            options.hosts = std::filesystem::path(argv[++i]);
        } else {
            return fail("usage", fmt::format("unknown argument {}\n{}", arg, USAGE));
        }
    }
    return options;
}

// Waits for SIGTERM or SIGINT on a thread of its own, then ends the main loop
// with status 0. Both are blocked in every thread (the mask is set before the
// first thread starts and inherited), so only this wait receives them.
std::thread watch_stop_signals(const sigset_t& stop_signals, platform::sim::SimMainLoop& loop)
{
    return std::thread([stop_signals, &loop] {
        pthread_setname_np(pthread_self(), "tamsel-signals");
        int received = 0;
        while (sigwait(&stop_signals, &received) != 0) {
        }
        loop.stop(0);
    });
}

Result<int> run(int argc, char** argv)
{
    log::install_stderr_logger();
    Options options = TAMSEL_TRY(parse_options(argc, argv));

    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // A page that goes away mid-reply must not kill the process.
    signal(SIGPIPE, SIG_IGN);

    // The simulated desktop's clock runs with the real time until a test moves it on.
    // Installed before the state is loaded: loading stamps repairs with the time.
    platform::sim::SimClock clock;
    state::install_clock(&clock);

    std::unique_ptr<state::AppState> app_state = TAMSEL_TRY(shell::load_app_state());
    std::filesystem::path hosts_path = options.hosts.value_or(app_state->data_dir() / "hosts");

    platform::sim::SimEventStreams events;
    platform::sim::RecordingNotifier notifier;
    platform::sim::SimDesktop desktop(events);
    platform::sim::SimLinkOpener links;
    platform::SimHostsAccess hosts(hosts_path);
    hosts.set_rule_installed(!options.no_rule);
    // The simulated hosts file is a real file, watched like the real one.
    std::unique_ptr<platform::DirectoryWatcher> watcher = platform::make_inotify_watcher();

    shell::Shell shell(*app_state,
                       shell::ShellPorts{desktop.windows, desktop.tray, desktop.screens,
                                         desktop.main_loop, clock, desktop.launch_at_login},
                       [&desktop](int status) { desktop.main_loop.stop(status); });
    shell::ShellTrayTitle tray_title(shell);
    desktop.tray.set_flashing_probe(
        [&shell] { return shell.state.flash_until.lock()->has_value(); });

    sync::ApiClient api(sync::api_base_url());
    sync::TaskRuntime runtime(RUNTIME_THREADS);
    app::ProgramContext context{
        *app_state, app::Ports{events, notifier, tray_title, hosts, *watcher, clock, &links},
        [&runtime](std::function<void()> task) { runtime.spawn(std::move(task)); }, api,
        hosts_path};
    platform::sim::SimActivity activity;
    shell::ShellExtensions extensions(
        shell, context.command_context(),
        shell::ExtensionPorts{
            activity.apps, activity.apps, activity.presence, activity.sounds, activity.automation,
            activity.shortcuts, activity.links, activity.apps, hosts,
            [&links](std::string_view url) { return links.open_link(std::string(url)); },
            [&] {
                return sync::sync_once(sync::SyncContext{*app_state, api, events, notifier});
            },
            context.spawn});
    std::vector<app::AddedCommand> shell_commands;
    auto shell_rows = extensions.command_rows();
    for (const auto& row : shell_rows) shell_commands.push_back({row.name, row.run});
    app::Dispatcher dispatcher(context, commands::command_table(), shell_commands);

    platform::sim::ControlRoutes control;
    platform::sim::add_desktop_routes(control, desktop);
    platform::sim::add_activity_routes(control, activity, desktop.main_loop, hosts);
    platform::sim::add_clock_routes(control, clock);
    platform::sim::add_link_routes(control, links);

    std::string token = TAMSEL_TRY(platform::sim::make_token());
    platform::sim::PageServerConfig config;
    config.port = options.port;
    config.token = token;
    config.events = &events;
    config.notifier = &notifier;
    // Connection deadlines run on real time: a test that moves the desktop's clock
    // on hours must not cut the connections it talks to the program over.
    std::unique_ptr<platform::Clock> connection_clock = platform::make_linux_clock();
    config.clock = connection_clock.get();
    config.control = &control;
    config.pages = app::build_app_context().assets;
    config.desktop = platform::sim::desktop_assets();
    config.invoke = [&dispatcher, &desktop](const std::string& cmd, const json::Value& args,
                                            const std::string& window,
                                            platform::sim::InvokeDone done) {
        if (app::is_framework_command(cmd)) {
            auto answer = app::run_framework_command(desktop.windows, cmd, args, window);
            return done(platform::sim::PageAnswer{answer.ok, std::move(answer.text)});
        }
        auto shared_done = std::make_shared<platform::sim::InvokeDone>(std::move(done));
        const bool known = dispatcher.dispatch(
            app::PageCall{cmd, args, window}, [shared_done](commands::Reply reply) {
                if (!reply)
                    (*shared_done)(platform::sim::PageAnswer{false, reply.error().text()});
                else
                    (*shared_done)(platform::sim::PageAnswer{true, std::move(*reply)});
            });
        if (!known) (*shared_done)(platform::sim::PageAnswer{false, app::command_not_found(cmd)});
    };
    auto server = TAMSEL_TRY(platform::sim::SimPageServer::start(std::move(config)));

    std::printf("tamsel-sim http://127.0.0.1:%d/ token=%s\n", server->port(), token.c_str());
    std::printf("open http://127.0.0.1:%d/?token=%s\n", server->port(), token.c_str());
    std::fflush(stdout);

    shell::ThreadContext thread_context{*app_state, hosts,      *watcher,      clock, events,
                                        notifier,   tray_title, context.spawn, api,   hosts_path};
    shell::RunningThreads threads;
    std::optional<Error> setup_failed;
    desktop.main_loop.post([&] {
        auto done = shell::setup(shell, threads, thread_context, extensions.later_steps());
        if (!done) {
            setup_failed = done.error();
            desktop.main_loop.stop(1);
        }
    });
    std::thread signals = watch_stop_signals(stop_signals, desktop.main_loop);
    signals.detach();

    const int status = desktop.main_loop.run();
    if (setup_failed) return fail(*setup_failed);
    // An orderly stop: the engine, the hosts worker, then the watch. The managed
    // sections stay in the hosts file, and every answered command is already saved.
    threads.stop();
    extensions.stop();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

}  // namespace

int main(int argc, char** argv)
{
    auto result = run(argc, argv);
    // run() only comes back with an error: success ends in the signal wait.
    std::fprintf(stderr, "error while running Tamsel: %s\n",
                 result ? "stopped" : result.error().text().c_str());
    return 1;
}
