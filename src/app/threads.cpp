/*
 * Starts the program's long-lived background threads, each detached and named: the hosts watcher,
 * then the hosts worker, then the engine. The worker and the engine are joined by a plan channel.
 * start_hosts_threads keeps the receiving end for the worker and hands the sending end to
 * start_engine, so the worker is started before anything can send it a plan. The server-time check
 * has one starter, used at start-up and given to the engine as a hook.
 */
#include "app/threads.hpp"

#include <pthread.h>

#include <memory>
#include <stop_token>
#include <system_error>
#include <thread>

#include "base/log.hpp"
#include "engine/engine_loop.hpp"
#include "engine/hosts_plan.hpp"
#include "engine/hosts_watcher.hpp"
#include "engine/hosts_worker.hpp"
#include "state/clock.hpp"
#include "sync/time_check.hpp"

namespace tamsel::app {

namespace {

// Starts a detached thread named `name`; a failure to start is the error `what`.
template <typename Body>
Result<void> spawn_named(const char* name, const char* what, Body body)
{
    // std::thread's constructor throws std::system_error when no thread can be created; that
    // becomes an error carrying `what`.
    try {
        std::thread([name, body = std::move(body)]() mutable {
            // The name is set from inside the new thread, on itself, before the body runs.
            pthread_setname_np(pthread_self(), name);
            body();
        }).detach();
        return {};
    } catch (const std::system_error& e) {
        return fail(what, e.what());
    }
}

// Starts the server-time check as a task; the correction it learns is stored.
std::function<void()> time_check_starter(const AppContext& app)
{
    // spawn is copied and state is captured by reference. Each call of the returned function
    // spawns a fresh task.
    return [spawn = app.spawn, &state = app.state] {
        spawn([&state] {
            sync::check_server_time([&state](state::Instant server_time) {
                // The correction is derived from the server's time and stored in the state.
                state::set_clock_correction(state, server_time);
            });
        });
    };
}

}  // namespace

Result<engine::HostsPlanSender> start_hosts_threads(const AppContext& app)
{
    const Ports& ports = app.ports;
    // Thread names are cut at 15 characters by the system.
    auto watcher_started = spawn_named(
        "tamsel-hosts-wa", "spawn hosts watcher",
        [&watcher = ports.watcher, path = app.hosts_path, dirty = app.state.hosts_dirty] {
            engine::run_hosts_watcher(watcher, path, dirty, engine::park_forever);
        });
    // A thread already started stays running when a later one fails, since every thread is
    // detached.
    if (!watcher_started) return fail(watcher_started.error());

    std::function<void()> start_time_check = time_check_starter(app);
    // The check runs now only when a correction is already stored. The engine also receives this
    // starter through its hooks.
    if (state::clock_correction_ms() != 0) start_time_check();

    if (app.state.dry_run())
        log::info(log::TARGET_ENGINE,
                  "TAMSEL_DRY_RUN is on: hosts changes are logged, not written");

    engine::HostsPlanChannel channel = engine::make_hosts_plan_channel();

    engine::HostsWorkerContext worker_context;
    worker_context.dry_run = app.state.dry_run();
    // The worker receives the pointer held by hosts_dirty, so the state must outlive the worker.
    worker_context.hosts_dirty = app.state.hosts_dirty.get();
    worker_context.hosts_ok = &app.state.hosts_ok;
    worker_context.onboarding_done = [&state = app.state] {
        return state.lock_data()->onboarding_done;
    };
    // std::function needs a copyable body; the receiver itself is move-only.
    auto receiver = std::make_shared<engine::HostsPlanReceiver>(std::move(channel.receiver));
    auto worker_started = spawn_named(
        "tamsel-hosts", "spawn hosts worker",
        [worker_context, receiver, &access = ports.hosts, &clock = ports.clock] {
            // The receiver is moved out of the shared holder once, when the worker's body runs.
            engine::run_hosts_worker(worker_context, access, clock, std::move(*receiver));
        });
    if (!worker_started) return fail(worker_started.error());

    // The sender is returned only after both threads have started.
    return std::move(channel.sender);
}

Result<void> start_engine(const AppContext& app, engine::HostsPlanSender plans)
{
    const Ports& ports = app.ports;
    engine::EngineHooks hooks;
    hooks.spawn_time_check = time_check_starter(app);
    // The thread's copy of the shared pointer keeps the engine alive for as long as the thread
    // runs.
    auto engine = std::make_shared<engine::Engine>(
        app.state, engine::EnginePorts{ports.events, ports.notifier, ports.tray, ports.clock},
        std::move(hooks), std::move(plans));
    return spawn_named("tamsel-engine", "spawn engine", [engine, &clock = ports.clock] {
        // Never stopped: the engine runs as long as the process.
        engine::run_engine(*engine, clock, std::stop_token());
    });
}

Result<void> start_threads(const AppContext& app)
{
    // The engine is started only if both hosts threads started; the first failure is returned.
    auto plans = start_hosts_threads(app);
    if (!plans) return fail(plans.error());
    return start_engine(app, std::move(*plans));
}

}  // namespace tamsel::app
