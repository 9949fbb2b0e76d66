// tamsel-sim: the whole program on the simulated desktop. Pages and tests reach
// it over HTTP on 127.0.0.1; the first line on standard output gives the address
// and the token.

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/program.hpp"
#include "base/log.hpp"
#include "base/try.hpp"
#include "engine/hosts_watcher.hpp"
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
#include "shell/startup.hpp"

namespace {

using namespace tamsel;

struct Options {
    int port = 0;
    std::optional<std::filesystem::path> hosts;
    bool no_rule = false;
};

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

    app::StartupConfig config = TAMSEL_TRY(shell::startup_config_from_environment());
    config.hosts_path = options.hosts.value_or(config.data_dir / "hosts");

    // The simulated desktop's clock runs with the real time until a test moves it on.
    platform::sim::SimClock clock;
    platform::sim::SimEventStreams events;
    platform::sim::RecordingNotifier notifier;
    platform::sim::SimDesktop desktop(events);
    platform::sim::SimActivity activity;
    platform::sim::SimLinkOpener browser;
    platform::sim::SimHostsAccess hosts(config.hosts_path);
    hosts.set_rule_installed(!options.no_rule);
    // The simulated hosts file is a real file, watched like the real one.
    std::unique_ptr<platform::DirectoryWatcher> watcher =
        platform::linux_desktop::make_inotify_watcher(engine::HOSTS_WATCHER_THREAD);

    auto program = TAMSEL_TRY(app::Program::create(
        app::DesktopPorts{.windows = desktop.windows,
                          .tray = desktop.tray,
                          .screens = desktop.screens,
                          .main_thread = desktop.main_loop,
                          .launch_at_login = desktop.launch_at_login,
                          .clock = clock,
                          .events = events,
                          .notifier = notifier,
                          .hosts = hosts,
                          .watcher = *watcher,
                          .front = activity.apps,
                          .scripts = activity.apps,
                          .presence = activity.presence,
                          .sounds = activity.sounds,
                          .grants = activity.automation,
                          .shortcuts = activity.shortcuts,
                          .links = activity.links,
                          .activation = activity.apps,
                          .browser = browser,
                          .exit = [&desktop](int status) { desktop.main_loop.stop(status); }},
        std::move(config)));
    desktop.tray.set_flashing_probe([&program] { return program->tray_flashing(); });

    platform::sim::ControlRoutes control;
    platform::sim::add_desktop_routes(control, desktop);
    platform::sim::add_activity_routes(control, activity, desktop.main_loop, hosts);
    platform::sim::add_clock_routes(control, clock);
    platform::sim::add_link_routes(control, browser);

    std::string token = TAMSEL_TRY(platform::sim::make_token());
    platform::sim::PageServerConfig server_config;
    server_config.port = options.port;
    server_config.token = token;
    server_config.events = &events;
    server_config.notifier = &notifier;
    // Connection deadlines run on real time: a test that moves the desktop's clock
    // on hours must not cut the connections it talks to the program over.
    std::unique_ptr<platform::Clock> connection_clock = platform::linux_desktop::make_linux_clock();
    server_config.clock = connection_clock.get();
    server_config.control = &control;
    server_config.pages = app::Program::pages();
    server_config.desktop = platform::sim::desktop_assets();
    server_config.invoke = program->page_handler();
    auto server = TAMSEL_TRY(platform::sim::SimPageServer::start(std::move(server_config)));

    std::printf("tamsel-sim http://127.0.0.1:%d/ token=%s\n", server->port(), token.c_str());
    std::printf("open http://127.0.0.1:%d/?token=%s\n", server->port(), token.c_str());
    std::fflush(stdout);

    program->start();
    std::thread signals = watch_stop_signals(stop_signals, desktop.main_loop);
    signals.detach();

    return program->run(desktop.main_loop);
}

}  // namespace

int main(int argc, char** argv)
{
    auto result = run(argc, argv);
    if (result) return *result;
    std::fprintf(stderr, "error while running Tamsel: %s\n", result.error().text().c_str());
    return 1;
}
