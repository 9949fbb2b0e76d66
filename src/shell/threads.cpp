/*
 * Starts the program's long-running threads and stops them in order. RunningThreads creates one
 * plan channel on first use: watch_hosts_file gives its wake end to the hosts-file watch, and
 * start_hosts_and_engine gives the receiver to the hosts worker and the sender to the engine. stop
 * joins the engine, then the worker, then drops the watch. start_named names each thread and turns
 * a failure to start it into a failed Result.
 */
#include "shell/threads.hpp"

#include <pthread.h>

#include <memory>
#include <system_error>

#include "base/log.hpp"
#include "engine/engine_loop.hpp"
#include "engine/hosts_watcher.hpp"
#include "engine/hosts_worker.hpp"
#include "state/corrected_clock.hpp"
#include "state/site_domain.hpp"
#include "sync/background.hpp"
#include "sync/time_check.hpp"

namespace tamsel::shell {

namespace {

// Starts a thread named `name`; a failure to start is the error `what`.
template <typename ThreadT, typename Body>
Result<void> start_named(ThreadT& thread, const char* name, const char* what, Body body)
{
    try {
        // The variadic parameter lets one wrapper serve std::thread, which passes nothing, and
        // std::jthread, which passes its stop_token; the name is set from inside the new thread.
        thread = ThreadT([name, body = std::move(body)](auto&&... stop) mutable {
            pthread_setname_np(pthread_self(), name);
            body(stop...);
        });
        return {};
    } catch (const std::system_error& e) {
        return fail(what, e.what());
    }
}

}  // namespace

void spawn_time_check(const ThreadContext& context)
{
    // State and client are captured by reference, which relies on the ThreadContext outliving the
    // task.
    context.spawn([&state = context.commands.state, &api = context.commands.api] {
        sync::check_server_time(api, [&state](state::Instant server_time) {
            state::set_clock_correction(state, server_time);
        });
    });
}

engine::HostsPlanChannel& RunningThreads::channel()
{
    // Created once, so the watch and the two threads share the same channel whichever step asks
    // first.
    if (!channel_) channel_.emplace(engine::make_hosts_plan_channel());
    return *channel_;
}

void RunningThreads::watch_hosts_file(const ThreadContext& context)
{
    watch_ = engine::watch_hosts_file(context.watcher, context.hosts_path,
                                      context.commands.state.hosts_dirty, channel().wake);
}

Result<void> RunningThreads::start_hosts_and_engine(const ThreadContext& context)
{
    state::AppState& app_state = context.commands.state;
    // A nonzero stored correction triggers a fresh check at start; the engine can request more
    // through its spawn_time_check hook.
    if (state::clock_correction_ms() != 0) spawn_time_check(context);
    if (app_state.dry_run())
        log::info(log::TARGET_ENGINE,
                  "TAMSEL_DRY_RUN is on: hosts changes are logged, not written");

    engine::HostsPlanChannel& channel = this->channel();

    engine::HostsWorkerContext worker_context;
    worker_context.dry_run = app_state.dry_run();
    worker_context.hosts_dirty = app_state.hosts_dirty.get();
    worker_context.hosts_ok = &app_state.hosts_ok;
    worker_context.onboarding_done = [&state = app_state] {
        // Read under the data lock on every call, so the worker sees onboarding finish while it
        // runs.
        return state.lock_data()->onboarding_done;
    };
    worker_context.notify = [&notifier = context.commands.notifier](const std::string& title,
                                                                    const std::string& body) {
        notifier.notify(title, body, std::nullopt);
    };
    // std::function needs a copyable body; the receiver itself is move-only.
    auto receiver = std::make_shared<engine::HostsPlanReceiver>(std::move(channel.receiver));
    auto worker_started = start_named(
        hosts_worker_, "tamsel-hosts", "spawn hosts worker",
        [worker_context, receiver, &access = context.hosts, &clock = context.clock] {
            engine::run_hosts_worker(worker_context, access, clock, std::move(*receiver));
        });
    // When the worker cannot start, the engine is not started either and the error is returned.
    if (!worker_started) return worker_started;

    engine::EngineHooks hooks;
    // Each hook holds its own copy of the context; the references inside that copy still point at
    // the caller's objects.
    hooks.spawn_time_check = [context] { spawn_time_check(context); };
    hooks.after_change = context.after_change;
    hooks.background_sync = [context] {
        context.spawn(
            [context] { sync::background_sync(commands::sync_context(context.commands)); });
    };
    hooks.refresh_adult_list = [context](std::optional<std::string> version) {
        context.spawn([context, version = std::move(version)] {
            sync::refresh_adult_list(context.commands.state, context.commands.api, version,
                                     state::normalize_domain);
        });
    };
    // The engine owns the sending end: when its thread ends, the channel closes.
    auto engine = std::make_unique<engine::Engine>(
        context.commands.state,
        engine::EnginePorts{context.commands.events, context.commands.notifier, context.tray,
                            context.clock},
        std::move(hooks), std::move(channel.sender));
    auto body = [engine = std::shared_ptr<engine::Engine>(std::move(engine)),
                 &clock = context.clock](std::stop_token stop) mutable {
        engine::run_engine(*engine, clock, stop);
        // Destroying the engine here, on its own thread, closes the sending end as the loop ends,
        // so the worker sees the channel close and can finish.
        engine.reset();
    };
    return start_named(engine_, "tamsel-engine", "spawn engine", std::move(body));
}

void RunningThreads::stop()
{
    // The engine is stopped and joined before the worker, because the worker ends only once the
    // engine's sending end is gone.
    if (engine_.joinable()) {
        engine_.request_stop();
        engine_.join();
    }
    if (hosts_worker_.joinable()) hosts_worker_.join();
    // The watch is dropped last, after both threads that use its wake signal have ended.
    watch_.reset();
}

}  // namespace tamsel::shell
