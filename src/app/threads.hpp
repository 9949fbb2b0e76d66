#pragma once

// The long-lived threads of the program, started once the pages can be served:
// the hosts watcher, then the hosts worker, then the engine. None is joined; they
// run until the process ends.

#include "app/app_context.hpp"
#include "base/result.hpp"
#include "engine/hosts_plan.hpp"

namespace tamsel::app {

// Starts the hosts watcher on the directory of the hosts file, the server-time
// check when a clock correction is stored, and the hosts worker; answers the
// sending end of the worker's plan channel. Fails with "spawn hosts watcher" or
// "spawn hosts worker" and the cause when a thread cannot be started.
[[nodiscard]] Result<engine::HostsPlanSender> start_hosts_threads(const AppContext& app);

// Starts the engine with the sending end of the hosts worker's channel. Fails
// with "spawn engine" and the cause when the thread cannot be started.
[[nodiscard]] Result<void> start_engine(const AppContext& app, engine::HostsPlanSender plans);

// All of the above, in their order.
[[nodiscard]] Result<void> start_threads(const AppContext& app);

}  // namespace tamsel::app
