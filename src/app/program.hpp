#pragma once

// The whole program on one desktop, built from that desktop's ports and the
// start-up configuration. A desktop executable only makes its ports:
//
//   auto config = shell::startup_config_from_environment();   // + config->hosts_path
//   app::DesktopPorts ports{.windows = ..., ...};  // some made on the main thread
//   auto program = app::Program::create(ports, *config);
//   transport.set_page_handler(program->page_handler());   // the pages' calls
//   program->start();                             // setup, posted to the main thread
//   return program->run(main_loop);               // until ports.exit(status)
//
// The Program owns the AppState, the task runtime, the shell and its extensions,
// the dispatcher, the engine, the hosts worker and the watch.

#include <memory>
#include <optional>
#include <span>

#include "app/dispatcher.hpp"
#include "app/page_bridge.hpp"
#include "base/embedded_asset.hpp"
#include "base/result.hpp"
#include "platform/desktop_ports.hpp"
#include "platform/main_loop.hpp"
#include "shell/startup.hpp"
#include "state/app_state.hpp"

namespace tamsel::app {

using platform::DesktopPorts;
using shell::StartupConfig;

class Program {
public:
    // Installs the ports' clock as the process's clock, loads the state from the
    // data directory and builds every part; only the task runtime's threads run.
    // Fails when the configuration names no hosts file, or a page command has no
    // function. Requires: no other thread of the program runs yet.
    [[nodiscard]] static Result<std::unique_ptr<Program>> create(DesktopPorts ports,
                                                                 StartupConfig config);
    // The first half of `create`, for a desktop that shows something before it
    // has every port: installs `clock` as the process's clock, takes the data
    // directory and loads the state. Requires: no other thread of the program
    // runs yet.
    [[nodiscard]] static Result<std::unique_ptr<state::AppState>> load_state(
        platform::Clock& clock, const StartupConfig& config);
    // The second half: builds every part on the state `load_state` loaded with
    // the ports' clock.
    [[nodiscard]] static Result<std::unique_ptr<Program>> create(
        DesktopPorts ports, StartupConfig config, std::unique_ptr<state::AppState> loaded);
    // Stops, then lets the task runtime finish the commands it is running.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Posts setup to the main thread: the tray, the windows, the shortcuts, the
    // nudges, the links, launch at login, the watch on the hosts file, the hosts
    // worker and the engine. A failed setup ends the main loop with status 1
    // through the ports' `exit` and is kept for `setup_error`. Call once.
    void start();
    // Why setup failed; none while it has not. Main thread, after the loop ended.
    std::optional<Error> setup_error() const;

    // What the desktop's page transport hands each page call to: the call goes
    // through the dispatcher to its one answer. Any thread; never waits.
    // Requires: the program outlives every call of the handler.
    PageHandler page_handler() const;
    // The embedded pages, sorted by path.
    static std::span<const EmbeddedAsset> pages();

    // Shows the panel where it opens without a tray click: a desktop's answer to
    // the program being started again. Main thread, after setup.
    void show_panel();
    // Keeps the panel shown when it loses the focus, as an ordinary window is:
    // for a desktop where nothing would show it again once hidden. Main thread.
    void keep_panel_open();
    // Lets the panel hide on losing the focus again: a tray host came, so the
    // icon opens it. Main thread.
    void let_panel_hide();
    // Whether the tray icon is flashing now.
    bool tray_flashing() const;
    state::AppState& state();

    // Runs the desktop's main loop until the ports' `exit` (or the desktop) ends
    // it, stops, and ends the process with the loop's status; comes back only
    // with why setup failed. Main thread, after `start`.
    [[nodiscard]] Result<int> run(platform::MainLoop& loop);

    // Stops in order: the engine, then the hosts worker after its last plan, the
    // watch, and the nudges. The managed sections stay in the hosts file, and
    // every answered command is already saved. Requires: not called on one of the
    // program's threads. Idempotent.
    void stop();

private:
    struct Parts;
    explicit Program(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace tamsel::app
