// tamsel: the whole program on a Linux desktop. GTK 3 windows on X11 with
// WebKitGTK pages, one instance per user session, the hosts file at /etc/hosts.
//
// The executable itself stands on GLib and the session bus only: it claims the
// session, takes the data directory and puts the tray icon on the bus, then
// loads its GTK half (desktop_module.hpp) for the windows and the rest.

#include <glib-unix.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_config.hpp"
#include "app/program.hpp"
#include "base/log.hpp"
#include "base/try.hpp"
#include "desktop_module.hpp"
#include "engine/hosts_watcher.hpp"
#include "platform/gtk/gtk_main_loop.hpp"
#include "platform/gtk/gtk_tray.hpp"
#include "platform/gtk/single_instance.hpp"
#include "platform/linux/hosts_write_helper.hpp"
#include "platform/linux/inotify_watcher.hpp"
#include "platform/linux/linux_clock.hpp"
#include "platform/linux/linux_hosts_access.hpp"
#include "platform/linux/removal_watch.hpp"
#include "program_removal.hpp"
#include "shell/setup.hpp"
#include "shell/startup.hpp"

namespace {

using namespace tamsel;

constexpr const char* USAGE =
    "usage: tamsel [--hosts PATH] [--no-rule] [--minimized] [tamsel://LINK]\n"
    "       tamsel --remove-sections [--hosts PATH]\n"
    "       tamsel --version | --help\n"
    "\n"
    "  --hosts PATH   block through this file instead of /etc/hosts\n"
    "  --no-rule      ask for the administrator's password at every write of the\n"
    "                 hosts file instead of installing a sudoers rule once\n"
    "  --minimized    start without showing the panel (as at login)\n"
    "  tamsel://...   hand a link to the running program (starts it when none runs)\n"
    "  --remove-sections\n"
    "                 take Tamsel's sections out of the hosts file and remove the\n"
    "                 sudoers rule it installed (run by the package's removal)\n"
    "\n"
    "Environment: TAMSEL_DATA_DIR, TAMSEL_DRY_RUN, TAMSEL_API_URL, TAMSEL_AUTOMATION.\n"
    "Without a display, tamsel-sim runs the program on a simulated desktop.\n";

struct Options {
    std::optional<std::filesystem::path> hosts;
    bool no_rule = false;
    bool minimized = false;
    std::optional<std::string> link;
    bool version = false;
    bool help = false;
    bool remove_sections = false;
};

Result<Options> parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--no-rule") {
            options.no_rule = true;
        } else if (arg == "--minimized") {
            options.minimized = true;
        } else if (arg == "--hosts" && i + 1 < argc) {
            options.hosts = std::filesystem::path(argv[++i]);
        } else if (arg == "--remove-sections") {
            options.remove_sections = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg.starts_with("tamsel://") && !options.link) {
            options.link = std::string(arg);
        } else {
            return fail("usage", fmt::format("unknown argument {}\n{}", arg, USAGE));
        }
    }
    return options;
}

bool env_is_on(const char* name)
{
    const char* value = std::getenv(name);
    return value && std::string_view(value) == "1";
}

int no_display()
{
    std::fprintf(stderr,
                 "tamsel: no X11 display to open (is DISPLAY set?); tamsel-sim runs the "
                 "program on a simulated desktop\n");
    return 1;
}

// Any thread.
void end_as_removed(platform::MainLoop& loop)
{
    log::warn("tamsel_desktop_lib", "Tamsel is being removed from this machine; ending");
    loop.stop(0);
}

Result<int> run(const Options& options)
{
    // A second start hands over before anything else: it must end quickly.
    auto instance = platform::gtk::make_single_instance();
    auto role = instance->claim(options.link);
    if (role && *role == platform::gtk::InstanceRole::Forwarded) return 0;
    // The display is opened later, with GTK; without its name there is none to
    // open, and no icon should show for a program that ends at once.
    if (const char* display = std::getenv("DISPLAY"); !display || !*display) return no_display();
    // Without a session bus the program runs alone, unreachable to later starts.
    if (!role) log::warn("tamsel_desktop_lib", "{}", role.error().text());

    signal(SIGPIPE, SIG_IGN);
    auto main_loop = platform::gtk::make_gtk_main_loop();
    for (int signo : {SIGTERM, SIGINT})
        g_unix_signal_add(
            signo,
            [](gpointer loop) {
                static_cast<platform::MainLoop*>(loop)->stop(0);
                return gboolean(G_SOURCE_CONTINUE);
            },
            main_loop.get());

    // When the package is being removed, a running copy ends at once, so that it
    // neither puts its sections back nor keeps saying it cannot block. It learns
    // it from the installed directories' changes; where those cannot be watched,
    // it looks every 2 seconds.
    auto removal_watcher = platform::linux_desktop::make_inotify_watcher("tamsel-removal");
    auto removal = platform::linux_desktop::watch_program_removal(
        *removal_watcher, platform::linux_desktop::removal_places(),
        [loop = main_loop.get()] { end_as_removed(*loop); });
    if (!removal) {
        log::warn("tamsel_desktop_lib", "can't watch for the program's removal: {}",
                  removal.error().text());
        g_timeout_add_seconds(
            2,
            [](gpointer loop) {
                if (!platform::linux_desktop::program_being_removed())
                    return gboolean(G_SOURCE_CONTINUE);
                end_as_removed(*static_cast<platform::MainLoop*>(loop));
                return gboolean(G_SOURCE_REMOVE);
            },
            main_loop.get());
    }

    app::StartupConfig config = TAMSEL_TRY(shell::startup_config_from_environment());
    config.hosts_path = options.hosts.value_or("/etc/hosts");

    auto clock = platform::linux_desktop::make_linux_clock();
    // A second copy on another session (or without a bus) leaves here, before
    // anything of it shows.
    auto state = TAMSEL_TRY(app::Program::load_state(*clock, config));

    // The icon goes on the bus now, before the windows and the pages are made;
    // what the host asks of it meanwhile is answered, and a click waits for the
    // program (setup takes the icon over).
    auto tray = platform::gtk::make_status_notifier_tray();
    if (auto look = shell::main_tray_look(); !look) {
        log::warn(log::TARGET_SHELL, "can't show the tray icon early: {}", look.error().text());
    } else if (auto announced = tray->announce(std::move(*look)); !announced) {
        log::warn(log::TARGET_SHELL, "can't show the tray icon early: {}",
                  announced.error().text());
    }

    // The process ends right after the main loop, without waiting for GDBus's
    // thread: the answers still queued on the session bus (the host's click on
    // "Quit Tamsel" among them) go out first, or the host gets none. The item,
    // its menu and the hand-over from later starts answer on that connection.
    main_loop->before_end([&tray] { tray->flush(); });

    auto make_desktop_ports = TAMSEL_TRY(load_desktop_module(desktop_module_path()));
    Result<DesktopModulePorts> made = fail("desktop_module", "the module made no ports");
    make_desktop_ports(*main_loop,
                       DesktopModuleOptions{{config.hosts_path, options.no_rule},
                                            app::Program::pages(),
                                            env_is_on("TAMSEL_AUTOMATION")},
                       made);
    if (!made && made.error().code == NO_DISPLAY) return no_display();
    DesktopModulePorts desktop = TAMSEL_TRY(std::move(made));
    tray->use_desktop(*desktop.tray);
    auto& session = desktop.session;
    auto& windows = desktop.windows;
    std::unique_ptr<platform::DirectoryWatcher> watcher =
        platform::linux_desktop::make_inotify_watcher(engine::HOSTS_WATCHER_THREAD);

    auto program = TAMSEL_TRY(app::Program::create(
        app::DesktopPorts{.windows = *windows,
                          .tray = *tray,
                          .screens = *desktop.screens,
                          .main_thread = *main_loop,
                          .launch_at_login = *session.launch_at_login,
                          .clock = *clock,
                          .events = windows->events(),
                          .notifier = *session.notifier,
                          .hosts = *session.hosts,
                          .watcher = *watcher,
                          .front = *session.desktop,
                          .scripts = *session.scripts,
                          .presence = *session.presence,
                          .sounds = *session.sounds,
                          .grants = *session.grants,
                          .shortcuts = *session.shortcuts,
                          .links = *instance,
                          .activation = *session.desktop,
                          .browser = *desktop.browser,
                          .exit = [&main_loop](int status) { main_loop->stop(status); }},
        std::move(config), std::move(state)));

    windows->set_page_handler(program->page_handler());

    program->start();
    // Posted after setup.
    main_loop->post([&] {
        if (program->setup_error()) return;
        // Nobody draws the icon, so nothing would open the panel again once it
        // hid: it shows at once and stays like an ordinary window. A first
        // start shows onboarding instead, which hands over to the panel; a
        // start at login shows nothing, as the tray host may come after it.
        if (!tray->shown_by_host()) {
            program->keep_panel_open();
            if (!options.minimized && program->state().lock_data()->onboarding_done)
                program->show_panel();
        }
        // A host that comes later (at login, or a panel that restarts) shows the
        // icon, which opens the panel again: it hides on losing the focus once
        // more. A host that leaves takes the icon with it, so the panel stays.
        tray->on_host_change([&program](bool shown) {
            if (shown)
                program->let_panel_hide();
            else
                program->keep_panel_open();
        });
        // A second start of the program shows the panel of this one.
        instance->on_activate([&program] { program->show_panel(); });
    });

    return program->run(*main_loop);
}

}  // namespace

int main(int argc, char** argv)
{
    // Without a GPU, Mesa draws the composited pages on the processor and splits
    // each frame among a thread per core. The windows are small: handing every
    // frame to the threads costs more than it saves (each woke some 45 times a
    // second while the mascot moved). Set before any thread starts; the web
    // processes inherit it. A user's own setting is kept.
    setenv("LP_NUM_THREADS", "0", 0);
    // WebKit's watch of the whole machine's memory reads /proc/meminfo a byte at
    // a time every few seconds for as long as the program runs, to tell pages
    // that hold a few megabytes of caches to drop them. Each web process still
    // measures its own memory (page_context.hpp). A user's own setting is kept.
    setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
    log::install_stderr_logger();
    auto options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr, "tamsel: %s\n", options.error().message.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (options->version) {
        std::printf("tamsel %s\n", app::build_app_context().package.version.c_str());
        return 0;
    }
    if (options->remove_sections) {
        return run_removal_command({options->hosts.value_or("/etc/hosts"),
                                    std::string(platform::linux_desktop::RULE_DIR)});
    }
    auto result = run(*options);
    if (result) return *result;
    std::fprintf(stderr, "error while running Tamsel: %s\n", result.error().text().c_str());
    return 1;
}
